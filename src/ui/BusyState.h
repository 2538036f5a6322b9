// The modal busy state of the main window while a long document command (apply, factory
// defaults, a re-read, a save, the close-time apply) talks to the printer on a worker thread: the
// window keeps painting and shows the command's status text and the wait cursor, but takes no
// input and cannot be closed until the worker has ended. Questions and messages the command
// shows meanwhile are windows of their own and work as usual.
#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace nalo::ui {

class BusyState : public QObject {
    Q_OBJECT
  public:
    explicit BusyState(QWidget* window);

    // Runs job on a worker thread and returns when it has ended; the event loop runs meanwhile.
    // An exception of the job is thrown again here. Not reentrant: a call while busy is refused
    // (false).
    bool Run(const std::function<void()>& job);
    bool Active() const { return active_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* window_;
    bool active_ = false;
};

}  // namespace nalo::ui
