// The no-printer question and the printer chooser.
#include "ui/StartupDialogs.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/Messages.h"
#include "ui/UiFont.h"

namespace nalo::ui {

namespace {
// Wraps the message table's UTF-8 literals as QStrings.
QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}
}  // namespace

// The buttons are parented to the dialog, which therefore owns them.
QDialogButtonBox* OkCancelButtons(QDialog* dialog, bool withCancel) {
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(Text(model::msg::kOkButton), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("c1"));
    ok->setAccessibleName(Text(model::msg::kOkButton));
    // OK is the default button, so Enter accepts the dialog.
    ok->setDefault(true);
    if (withCancel) {
        QPushButton* cancel =
            buttons->addButton(Text(model::msg::kCancelButton), QDialogButtonBox::RejectRole);
        cancel->setObjectName(QStringLiteral("c2"));
        cancel->setAccessibleName(Text(model::msg::kCancelButton));
    }
    // These connections make exec() return QDialog::Accepted for OK and Rejected for Cancel. The
    // callers in QtUserInterface test exactly that result.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

CNoPrinterDialog::CNoPrinterDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CNoPrinterDialog"));
    setWindowTitle(Text(model::msg::kNoPrinterCaption));
    setAccessibleName(windowTitle());
    auto* label = new QLabel(Text(model::msg::kNoPrinterText), this);
    label->setObjectName(QStringLiteral("noPrinterText"));
    label->setWordWrap(true);
    label->setAccessibleName(label->text());
    // Fixes the label at 230 dialog units wide with the height its wrapped text needs. This runs
    // before setFixedSize(sizeHint()) below, so that the fixed size covers every wrapped line.
    FixWrappedWidth(label, DialogUnitsToPixels(0, 0, 230, 0).width());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(OkCancelButtons(this, true));
    setFixedSize(sizeHint());
}

CSelectPrinterDialog::CSelectPrinterDialog(const std::vector<std::string>& keys, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("CSelectPrinterDialog"));
    setWindowTitle(Text(model::msg::kSelectPrinterCaption));
    setAccessibleName(windowTitle());
    auto* label = new QLabel(Text(model::msg::kSelectPrinterLabel), this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("c1009"));
    list_->setAccessibleName(label->text());
    // Sorting is switched on and sortItems is also called, so the keys appear in alphabetical
    // order whatever order the caller passed.
    list_->setSortingEnabled(true);
    label->setBuddy(list_);
    for (const std::string& key : keys)
        list_->addItem(QString::fromStdString(key));
    list_->sortItems();
    // With at least one key, row 0 is current, so OK without a click returns the first sorted key.
    // An empty list has no current row.
    if (list_->count() > 0)
        list_->setCurrentRow(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(list_);
    layout->addWidget(OkCancelButtons(this, true));
    const QRect size = DialogUnitsToPixels(0, 0, 265, 146);
    // The template's 265 by 146 dialog units act as a minimum. The size grows to the layout's
    // sizeHint where that is larger.
    resize(size.size().expandedTo(sizeHint()));
}

std::string CSelectPrinterDialog::ChosenKey() const {
    const QListWidgetItem* item = list_->currentItem();
    // Returns an empty string when no row is current.
    return item != nullptr ? item->text().toStdString() : std::string();
}

}  // namespace nalo::ui
