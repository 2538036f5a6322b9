/*
 * Watches every event of the application through a filter installed for the frame's lifetime and
 * never consumes any. When a dialog or sheet other than the main window hides, one Restore call is
 * queued. The pending_ flag makes a burst of hides queue only one. Restore then activates the
 * modal dialog still open, or the main window. It does nothing while a popup is active, or when
 * the target is hidden or already active.
 */
#include "ui/FocusReturn.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace nalo::ui {

FocusReturn::FocusReturn(QWidget* mainWindow) : QObject(mainWindow), mainWindow_(mainWindow) {
    qApp->installEventFilter(this);
}

FocusReturn::~FocusReturn() {
    qApp->removeEventFilter(this);
}

bool FocusReturn::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && !pending_) {
        auto* widget = qobject_cast<QWidget*>(watched);
        const bool dialog =
            widget != nullptr && widget->isWindow() && widget != mainWindow_ &&
            (widget->windowType() == Qt::Dialog || widget->windowType() == Qt::Sheet);
        if (dialog) {
            // After the hide has run its course, when Qt knows which window is left active.
            pending_ = true;
            QMetaObject::invokeMethod(this, &FocusReturn::Restore, Qt::QueuedConnection);
        }
    }
    return false;
}

void FocusReturn::Restore() {
    pending_ = false;
    if (QApplication::activePopupWidget() != nullptr)
        return;
    QWidget* target = QApplication::activeModalWidget();
    if (target == nullptr)
        target = mainWindow_;
    if (!target->isVisible() || QApplication::activeWindow() == target)
        return;
    target->activateWindow();
}

}  // namespace nalo::ui
