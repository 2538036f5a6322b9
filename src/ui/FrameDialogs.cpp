// The read-back notice and the factory-defaults warning.
#include "ui/FrameDialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/HelpPages.h"
#include "model/Messages.h"
#include "ui/UiFont.h"

namespace nalo::ui {

namespace {
// Message constants are UTF-8 text, so they go through fromUtf8 rather than a Latin-1 conversion.
QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QPushButton* Button(QDialogButtonBox* box, const char* caption, QDialogButtonBox::ButtonRole role,
                    int id) {
    QPushButton* button = box->addButton(Text(caption), role);
    // The object name carries the button's id, for example "c6" for Yes and "c9" for Help.
    button->setObjectName(QStringLiteral("c%1").arg(id));
    button->setAccessibleName(Text(caption));
    return button;
}
}  // namespace

CNonBidiNoticeDialog::CNonBidiNoticeDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CNonBidiNoticeDialog"));
    setWindowTitle(Text(model::msg::kNonBidiCaption));
    setAccessibleName(windowTitle());
    auto* label = new QLabel(Text(model::msg::kNonBidiText), this);
    label->setWordWrap(true);
    label->setAccessibleName(label->text());
    // The label is fixed at 200 dialog units converted to pixels, so its wrapped height follows
    // the current font.
    FixWrappedWidth(label, DialogUnitsToPixels(0, 0, 200, 0).width());
    doNotShow_ = new QCheckBox(Text(model::msg::kNonBidiCheckBox), this);
    doNotShow_->setObjectName(QStringLiteral("c1365"));
    doNotShow_->setAccessibleName(doNotShow_->text());
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = Button(buttons, model::msg::kOkButton, QDialogButtonBox::AcceptRole, 1);
    ok->setDefault(true);
    // A HelpRole button emits neither accepted nor rejected, so clicking it only opens the page
    // and leaves the notice open.
    QPushButton* help = Button(buttons, model::msg::kHelpButton, QDialogButtonBox::HelpRole, 9);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(help, &QPushButton::clicked, this, [] { app::OpenTroubleshootingPage(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(doNotShow_);
    layout->addWidget(buttons);
    // The size is fixed only after all widgets are in the layout, so sizeHint covers the text, the
    // check box and the buttons.
    setFixedSize(sizeHint());
}

// Reads the check box as the user left it; it is meaningful once exec has returned.
bool CNonBidiNoticeDialog::DoNotShowAgain() const {
    return doNotShow_->isChecked();
}

// The base handler runs first; the notice is then raised and activated so it takes the keyboard on
// top of the frame.
void CNonBidiNoticeDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    raise();
    activateWindow();
}

CFactoryDefaultsDialog::CFactoryDefaultsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CFactoryDefaultsDialog"));
    setWindowTitle(Text(model::msg::kFactoryDefaultsCaption));
    setAccessibleName(windowTitle());
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    auto* label = new QLabel(Text(model::msg::kFactoryDefaultsText), this);
    label->setWordWrap(true);
    label->setAccessibleName(label->text());
    FixWrappedWidth(label, DialogUnitsToPixels(0, 0, 160, 0).width());
    auto* buttons = new QDialogButtonBox(this);
    // Yes is the default button, so Enter accepts. No has RejectRole, and Escape also rejects
    // through QDialog.
    QPushButton* yes = Button(buttons, model::msg::kYesButton, QDialogButtonBox::AcceptRole, 6);
    Button(buttons, model::msg::kNoButton, QDialogButtonBox::RejectRole, 7);
    yes->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    // The warning icon stays at the top of the row while the label takes all extra width.
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(label, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    setFixedSize(sizeHint());
}

}  // namespace nalo::ui
