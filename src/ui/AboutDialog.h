// The About box: the program icon, the product line with the version, and the maker's notice
// (hidden for the brand that ships its own).
#pragma once

#include <QDialog>
#include <QIcon>
#include <string>

namespace nalo::ui {

class CAboutDialog : public QDialog {
    Q_OBJECT
  public:
    CAboutDialog(const std::string& oemSuffix, QWidget* parent = nullptr);
};

// The program icon (compiled in).
QIcon ProgramIcon();

}  // namespace nalo::ui
