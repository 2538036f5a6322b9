// The dialog font and its substitution.
#include "ui/UiFont.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QStringList>

#include "model/StringTable.h"
#include "ui/forms/DialogUnits.h"

namespace nalo::ui {

namespace {

constexpr int kDialogPointSize = 9;

QString TemplateFaceName() {
    return QString::fromUtf8(model::LoadString(model::kDialogFontId).c_str());
}

// The Traditional Chinese Ming/serif faces in order of preference, then any face that can write
// Traditional Chinese at all, so that no caption ever shows empty boxes.
QStringList InstalledChineseFaces() {
    QStringList faces;
    const QStringList families = QFontDatabase::families();
    for (const char* preferred : {"Noto Serif CJK TC", "Noto Serif TC", "AR PL UMing TW",
                                  "Noto Sans CJK TC", "Noto Sans TC"}) {
        if (families.contains(QString::fromLatin1(preferred)))
            faces << QString::fromLatin1(preferred);
    }
    for (const QString& family : QFontDatabase::families(QFontDatabase::TraditionalChinese)) {
        if (!faces.contains(family))
            faces << family;
    }
    return faces;
}

}  // namespace

void InstallDialogFont() {
    static bool installed = false;
    if (!installed) {
        installed = true;
        QFont::insertSubstitutions(TemplateFaceName(), InstalledChineseFaces());
    }
    QApplication::setFont(DialogFont());
}

QFont DialogFont() {
    QFont font(TemplateFaceName(), kDialogPointSize);
    font.setStyleHint(QFont::Serif);
    return font;
}

QRect DialogUnitsToPixels(int x, int y, int width, int height) {
    const DialogUnits units(DialogFont());
    return QRect(units.X(x), units.Y(y), units.X(width), units.Y(height));
}

void FixWrappedWidth(QLabel* label, int width) {
    label->setWordWrap(true);
    label->setFixedWidth(width);
    label->setMinimumHeight(label->heightForWidth(width));
}

}  // namespace nalo::ui
