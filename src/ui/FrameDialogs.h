// The frame's two small dialogs: the read-back notice and the factory-defaults warning.
#pragma once

#include <QDialog>

class QCheckBox;

namespace nalo::ui {

// "雙向支援已關閉": the values shown may differ from the printer's own; a check box against showing
// it again (id 1365); Help (id 9) opens the troubleshooting page and leaves the notice open.
class CNonBidiNoticeDialog : public QDialog {
    Q_OBJECT
  public:
    explicit CNonBidiNoticeDialog(QWidget* parent = nullptr);
    bool DoNotShowAgain() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QCheckBox* doNotShow_;
};

// "警告": restoring the factory defaults; Yes (id 6) accepts, No (id 7) rejects.
class CFactoryDefaultsDialog : public QDialog {
    Q_OBJECT
  public:
    explicit CFactoryDefaultsDialog(QWidget* parent = nullptr);
};

}  // namespace nalo::ui
