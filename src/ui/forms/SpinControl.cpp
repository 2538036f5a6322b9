#include "ui/forms/SpinControl.h"

#include <QToolButton>

#include <algorithm>

namespace nalo::ui {

SpinControl::SpinControl(QWidget* parent)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    setFocusPolicy(Qt::NoFocus);
    for (QToolButton* arrow : {up_, down_}) {
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setAutoRepeat(true);
        arrow->setAutoRaise(false);
    }
    // The arrows draw no text: their names tell a screen reader which way they count.
    up_->setAccessibleName(QString::fromUtf8("增加"));
    down_->setAccessibleName(QString::fromUtf8("減少"));
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    connect(up_, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
}

void SpinControl::SetRange(int lower, int upper) {
    lower_ = std::min(lower, upper);
    upper_ = std::max(lower, upper);
}

void SpinControl::SetPosition(int position) {
    position_ = position;
}

void SpinControl::Step(int delta) {
    // A position outside the range (a number typed beyond it) comes back to the nearest end.
    const int next = std::clamp(position_ + delta, lower_, upper_);
    if (next == position_)
        return;
    position_ = next;
    emit Stepped(position_);
}

void SpinControl::resizeEvent(QResizeEvent*) {
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    down_->setGeometry(0, half, width(), height() - half);
}

}  // namespace nalo::ui
