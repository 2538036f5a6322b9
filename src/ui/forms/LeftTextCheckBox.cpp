/*
 * Paints a check box with its label on the left and the style's indicator at the right edge.
 * paintEvent draws the indicator, the label and the focus frame one by one from the style's
 * primitives. It places the indicator only through IndicatorRect. hitButton counts the whole
 * widget as clickable.
 */
#include "ui/forms/LeftTextCheckBox.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace nalo::ui {

LeftTextCheckBox::LeftTextCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent) {}

// The indicator is right-aligned at the widget's edge and centred vertically. For example, a 16×13
// indicator in a 120×20 widget lands at x 104, y 3, since 7 / 2 rounds down.
QRect LeftTextCheckBox::IndicatorRect(const QStyleOptionButton& option) const {
    const int w = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this);
    const int h = style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this);
    return QRect(width() - w, (height() - h) / 2, w, h);
}

void LeftTextCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect indicator = IndicatorRect(option);
    const int spacing = style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);

    QStyleOptionButton box = option;
    box.rect = indicator;
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, box);

    QStyleOptionButton label = option;
    // The label gets the width left of the indicator minus the style's spacing. It is clamped at
    // 0, so a widget narrower than indicator plus spacing gets an empty rect rather than a
    // negative width.
    label.rect = QRect(0, 0, std::max(0, indicator.left() - spacing), height());
    painter.drawControl(QStyle::CE_CheckBoxLabel, label);

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The focus frame hugs the text as it is laid out in the label rect, not the whole label
        // rect.
        focus.rect = painter.fontMetrics().boundingRect(label.rect,
                                                        Qt::AlignLeft | Qt::AlignVCenter, text());
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

bool LeftTextCheckBox::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

}  // namespace nalo::ui
