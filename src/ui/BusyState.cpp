// The main window's busy state.
#include "ui/BusyState.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QWidget>
#include <exception>
#include <thread>

namespace nalo::ui {

BusyState::BusyState(QWidget* window) : QObject(window), window_(window) {}

// A second call while a job runs is refused. Without this check, input delivered by the nested
// event loop could start another worker.
bool BusyState::Run(const std::function<void()>& job) {
    if (active_)
        return false;
    active_ = true;
    qApp->installEventFilter(this);
    QEventLoop loop;
    std::exception_ptr error;
    // The worker captures loop and error by reference. That holds because join below waits for it
    // before either leaves scope.
    std::thread worker([&] {
        try {
            job();
        } catch (...) {
            error = std::current_exception();
        }
        // The quit is queued to the loop's thread. If it is posted before exec starts, it waits in
        // the queue and still ends the loop.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::AllEvents);
    worker.join();
    qApp->removeEventFilter(this);
    active_ = false;
    // The exception is thrown again only after the filter is removed and active_ is cleared, so
    // the window takes input again either way.
    if (error)
        std::rethrow_exception(error);
    return true;
}

// Only the input and close events listed are considered; paint, timer and every other event pass
// through untouched.
bool BusyState::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Close:
            break;
        default:
            return false;
    }
    // Only input meant for the main window (its menus included) is held back; the command's
    // own questions and messages are other windows.
    QWidget* widget = qobject_cast<QWidget*>(watched);
    // A Shortcut event aimed at no widget is counted as the main window's, so its shortcuts do not
    // fire while busy.
    const bool forMainWindow = (widget != nullptr && widget->window() == window_) ||
                               (widget == nullptr && event->type() == QEvent::Shortcut);
    if (!forMainWindow)
        return false;
    // A true return swallows the event. For Close, ignore() additionally tells Qt the close is
    // refused, so the window stays open.
    event->accept();
    if (event->type() == QEvent::Close)
        event->ignore();
    return true;
}

}  // namespace nalo::ui
