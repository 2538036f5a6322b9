/*
 * Holds a line edit to digits. A validator filters any text that enters the field, while
 * keyPressEvent refuses with a beep a 0 at the start and any other printable non-digit key.
 */
#include "ui/forms/NumberEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QRegularExpressionValidator>

namespace nalo::ui {

CNumberEdit::CNumberEdit(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Pasted text is held to digits as well, not only typed keys.
    setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
}

void CNumberEdit::keyPressEvent(QKeyEvent* event) {
    // A typed key replaces the selection, so the selection's start is where the character would
    // land. For example, selecting all of "12" and typing 0 is refused.
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    if (event->text() == QStringLiteral("0") && start == 0) {
        QApplication::beep();
        event->accept();
        return;
    }
    const QString text = event->text();
    if (text.size() == 1 && text[0].isPrint() && !text[0].isDigit() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QApplication::beep();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace nalo::ui
