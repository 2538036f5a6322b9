// The help pane: the program's HTML help page in the right-hand pane, shown for the tree's root
// and for every category without a form of its own.
#pragma once

#include <QTextBrowser>

#include "ui/forms/SettingsView.h"

namespace nalo::ui {

class CHelpView : public QTextBrowser {
    Q_OBJECT
  public:
    // helpDir: the folder of the program's help pages.
    CHelpView(const QString& helpDir, FrameLink& frame, QWidget* parent = nullptr);
    // After every document update the page is loaded again.
    void OnUpdate();

  protected:
    bool event(QEvent* event) override;

  private:
    FrameLink& frame_;
};

}  // namespace nalo::ui
