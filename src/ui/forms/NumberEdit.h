// CNumberEdit: the number field of the copies, lines-per-page and timer settings. Digits only,
// right-aligned, and a "0" typed at the start of the field is refused with a beep, so that a
// typed number never starts with 0.
#pragma once

#include <QLineEdit>

namespace nalo::ui {

class CNumberEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit CNumberEdit(QWidget* parent = nullptr);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace nalo::ui
