// The one font of every form and dialog: the templates' Ming face at 9 points, mapped onto the
// Traditional Chinese serif face installed on the desktop, and the dialog units measured with it.
#pragma once

#include <QFont>
#include <QRect>

class QLabel;

namespace nalo::ui {

// Maps the templates' face name to the installed Traditional Chinese face (once per process) and
// makes it the application's font, so the frame, the dialogs and the forms all use it.
void InstallDialogFont();

// The templates' font: "新細明體" 9 pt, drawn through the substitution above.
QFont DialogFont();

// Converts dialog units of the dialog templates to pixels with the dialog font's metrics, by
// the same rule as the forms (ui/forms/DialogUnits.h).
QRect DialogUnitsToPixels(int x, int y, int width, int height);

// Gives a word-wrapped label the width of the template's text block and the height its text
// needs at that width, so that dialogs sized from their layout clip nothing.
void FixWrappedWidth(QLabel* label, int width);

}  // namespace nalo::ui
