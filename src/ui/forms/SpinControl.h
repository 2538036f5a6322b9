// The up-down control attached on the right of a number field. It holds a range and a position;
// its arrows step the position within the range and report the new one. It never takes the focus:
// the arrow keys of its field step it instead.
#pragma once

#include <QWidget>

class QToolButton;

namespace nalo::ui {

class SpinControl : public QWidget {
    Q_OBJECT
  public:
    explicit SpinControl(QWidget* parent = nullptr);

    void SetRange(int lower, int upper);
    void SetPosition(int position);  // no signal
    int Position() const { return position_; }
    int Lower() const { return lower_; }
    int Upper() const { return upper_; }

    // One arrow step (+1 up, -1 down); emits Stepped when the position moves.
    void Step(int delta);
    QToolButton* UpArrow() const { return up_; }
    QToolButton* DownArrow() const { return down_; }

  signals:
    void Stepped(int position);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QToolButton* up_;
    QToolButton* down_;
    int lower_ = 0;
    int upper_ = 0;
    int position_ = 0;
};

}  // namespace nalo::ui
