// The About box.
#include "ui/AboutDialog.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "model/Messages.h"
#include "model/StringTable.h"
#include "ui/StartupDialogs.h"
#include "ui/UiFont.h"

// The compiled-in resources live in a static library: they are registered on first use.
static void InitProgramResources() {
    // Q_INIT_RESOURCE may not be used inside a namespace, which is why this wrapper sits outside
    // nalo::ui.
    Q_INIT_RESOURCE(nalo);
}

namespace nalo::ui {

namespace {
// The brand whose About box carries no maker's notice.
constexpr const char* kBrandWithoutNotice = "Arvo";
}  // namespace

QIcon ProgramIcon() {
    // A function-local static is initialised exactly once, even with concurrent callers, so the
    // resources are registered on the first call only.
    static const bool registered = (InitProgramResources(), true);
    (void)registered;
    return QIcon(QStringLiteral(":/nalo/nalo.svg"));
}

CAboutDialog::CAboutDialog(const std::string& oemSuffix, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CAboutDialog"));
    setWindowTitle(QString::fromUtf8(model::msg::kAboutCaption));
    setAccessibleName(windowTitle());

    // The template's layout in dialog units: icon at (11,17), line 1010 at (40,10) 180x20,
    // line 1011 at (40,36) 175x20, the OK button at the right.
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("c128"));
    icon->setPixmap(ProgramIcon().pixmap(32, 32));
    icon->setAccessibleName(QStringLiteral("Nalo"));
    // Only the top-left corner of the dialog-unit rectangle is used; the icon is always 32x32
    // pixels, whatever the font.
    const QRect iconRect = DialogUnitsToPixels(11, 17, 21, 20);
    icon->setGeometry(QRect(iconRect.topLeft(), QSize(32, 32)));

    QString product = QString::fromUtf8(model::LoadString(model::kProductLineId).c_str());
    // The "%1" in the loaded product line is replaced by the version text.
    product.replace(QStringLiteral("%1"), QString::fromUtf8(model::msg::kVersionText));
    auto* line1010 = new QLabel(product, this);
    line1010->setObjectName(QStringLiteral("c1010"));
    line1010->setAccessibleName(product);
    QRect r1010 = DialogUnitsToPixels(40, 10, 180, 20);
    // The 20-unit height is raised to the label's size hint when the font needs more, so the line
    // is never clipped.
    r1010.setHeight(std::max(r1010.height(), line1010->sizeHint().height()));
    line1010->setGeometry(r1010);

    auto* line1011 =
        new QLabel(QString::fromUtf8(model::LoadString(model::kMakerNoticeId).c_str()), this);
    line1011->setObjectName(QStringLiteral("c1011"));
    line1011->setWordWrap(true);
    line1011->setAccessibleName(line1011->text());
    QRect r1011 = DialogUnitsToPixels(40, 36, 175, 20);
    // The wrapped notice gets the height its text needs at the fixed 175-unit width. Longer text
    // pushes the dialog's bottom edge down.
    r1011.setHeight(std::max(r1011.height(), line1011->heightForWidth(r1011.width())));
    line1011->setGeometry(r1011);
    // Only the brand named by kBrandWithoutNotice hides the notice. Its rectangle still counts in
    // the width and height below.
    line1011->setVisible(oemSuffix != kBrandWithoutNotice);

    QDialogButtonBox* buttons = OkCancelButtons(this, false);
    const QRect size = DialogUnitsToPixels(0, 0, 297, 66);
    const QSize hint = buttons->sizeHint();
    // The right edge of the wider line plus a 12-pixel gap is where the button box may start.
    const int right = std::max(r1010.right(), r1011.right()) + 12;
    // The width is at least 297 dialog units, or wide enough for both lines, the button box and a
    // 12-pixel right margin.
    const int width = std::max(size.width(), right + hint.width() + 12);
    const int height = std::max(size.height(), r1011.bottom() + 12);
    // The button box sits at the top right, 10 pixels from the right edge and 10 from the top.
    buttons->setGeometry(width - hint.width() - 10, 10, hint.width(), hint.height());
    setFixedSize(width, height);
}

}  // namespace nalo::ui
