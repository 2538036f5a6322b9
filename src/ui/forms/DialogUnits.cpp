// The base units follow the dialog manager's rule: the average width of the 52 Latin letters,
// rounded, rather than QFontMetrics::averageCharWidth, which a CJK font reports as a full-width
// character and which would make every form twice as wide as its template.
#include "ui/forms/DialogUnits.h"

#include <QFontMetrics>

#include <algorithm>

namespace nalo::ui {

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    baseX_ = std::max(1, (letters / 26 + 1) / 2);
    baseY_ = std::max(1, metrics.height());
}

int DialogUnits::X(int units) const {
    return (units * baseX_ + 2) / 4;
}

int DialogUnits::Y(int units) const {
    return (units * baseY_ + 4) / 8;
}

QRect DialogUnits::Rect(const app::forms::DialogRect& r) const {
    const int left = X(r.x);
    const int top = Y(r.y);
    return QRect(left, top, X(r.x + r.width) - left, Y(r.y + r.height) - top);
}

}  // namespace nalo::ui
