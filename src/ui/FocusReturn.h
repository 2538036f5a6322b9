// Gives the keyboard back to the program's windows when one of its dialogs closes.
#pragma once

#include <QObject>

class QWidget;

namespace nalo::ui {

// A window manager gives the focus back to the window below a dialog that closes; under a plain
// X server nobody does, and the keyboard would stay with the root window, so that the main window
// could no longer be used without a mouse. When a dialog or message box of the program hides,
// the modal dialog still open, else the main window, is made active again.
class FocusReturn : public QObject {
  public:
    explicit FocusReturn(QWidget* mainWindow);
    ~FocusReturn() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Restore();

    QWidget* mainWindow_;
    bool pending_ = false;
};

}  // namespace nalo::ui
