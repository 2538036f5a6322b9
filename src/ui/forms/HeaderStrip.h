// The one-line strip at the top of every form that shows the category path like a title bar:
// the form font at 9 points in the caption colours, read-only, never focused, and the last part
// of the path (after the last ">") in bold.
#pragma once

#include <QTextEdit>

namespace nalo::ui {

class HeaderStrip : public QTextEdit {
    Q_OBJECT
  public:
    explicit HeaderStrip(QWidget* parent = nullptr);

    // Shows caption (the string-table text, padding spaces kept) in the form font family.
    void SetCaption(const QString& caption);
};

}  // namespace nalo::ui
