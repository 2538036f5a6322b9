// Qt has no caption colours of its own; the highlight pair is the palette's title-bar look (the
// selected item's colours), so the strip follows the desktop's theme as a title bar would.
#include "ui/forms/HeaderStrip.h"

#include <QTextCharFormat>
#include <QTextCursor>

namespace nalo::ui {

HeaderStrip::HeaderStrip(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setFocusPolicy(Qt::NoFocus);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::NoWrap);
    setAutoFillBackground(true);
    document()->setDocumentMargin(0);
    QPalette colours = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Base,
                         colours.color(QPalette::Active, QPalette::Highlight));
        colours.setColor(group, QPalette::Text,
                         colours.color(QPalette::Active, QPalette::HighlightedText));
    }
    setPalette(colours);
}

void HeaderStrip::SetCaption(const QString& caption) {
    QFont face = font();
    face.setPointSize(9);
    face.setBold(false);
    setFont(face);

    QTextCharFormat plain;
    plain.setFontFamilies(face.families());
    plain.setFontPointSize(9);
    plain.setForeground(palette().color(QPalette::Active, QPalette::HighlightedText));
    plain.setFontWeight(QFont::Normal);

    clear();
    QTextCursor cursor(document());
    cursor.insertText(caption, plain);

    // The last part of the path is the category itself: bold from after the last ">" to the end,
    // the whole caption when it has no ">".
    const int lastArrow = static_cast<int>(caption.lastIndexOf(QLatin1Char('>')));
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.setPosition(lastArrow + 1);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(bold);
    moveCursor(QTextCursor::Start);
}

}  // namespace nalo::ui
