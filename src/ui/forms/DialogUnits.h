// Dialog units of a form's font turned into pixels, so that the forms keep the proportions of
// their templates whatever font the desktop maps the form font to.
#pragma once

#include <QFont>
#include <QRect>

#include "app/forms/FormTable.h"

namespace nalo::ui {

class DialogUnits {
  public:
    // Base units of font: the average width of the Latin letters and the line height.
    explicit DialogUnits(const QFont& font);

    int X(int units) const;  // horizontal: average character width / 4 per unit
    int Y(int units) const;  // vertical: line height / 8 per unit
    QRect Rect(const app::forms::DialogRect& r) const;

  private:
    int baseX_ = 1;
    int baseY_ = 1;
};

}  // namespace nalo::ui
