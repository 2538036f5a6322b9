// The start-up's two questions: going on without a printer, and which printer to configure.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QDialogButtonBox;
class QListWidget;

namespace nalo::ui {

// "找不到印表機": OK goes on without a printer (only command files work), Cancel ends the program.
class CNoPrinterDialog : public QDialog {
    Q_OBJECT
  public:
    explicit CNoPrinterDialog(QWidget* parent = nullptr);
};

// "找到多台印表機物件": the printer keys, sorted, the first selected.
class CSelectPrinterDialog : public QDialog {
    Q_OBJECT
  public:
    explicit CSelectPrinterDialog(const std::vector<std::string>& keys, QWidget* parent = nullptr);
    // The selected key after OK.
    std::string ChosenKey() const;

  private:
    QListWidget* list_;
};

// OK (id 1) and Cancel (id 2) buttons as the templates name them.
QDialogButtonBox* OkCancelButtons(QDialog* dialog, bool withCancel);

}  // namespace nalo::ui
