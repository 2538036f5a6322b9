// The forms' check box: its text starts at the left of the control and the box stands at the
// right end, so that check boxes read like the labels of the rows above and below them. The
// whole control takes the click.
#pragma once

#include <QCheckBox>

namespace nalo::ui {

class LeftTextCheckBox : public QCheckBox {
    Q_OBJECT
  public:
    explicit LeftTextCheckBox(const QString& text, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

  private:
    QRect IndicatorRect(const QStyleOptionButton& option) const;
};

}  // namespace nalo::ui
