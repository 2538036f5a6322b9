// The start-up's busy dialogs.
#include "ui/ProgressDialogs.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/UiFont.h"

namespace nalo::ui {

// The job is only stored here. It starts on a worker thread when the dialog is first shown.
CProgressDialog::CProgressDialog(const QString& caption, const QString& text,
                                 std::function<void()> job, QWidget* parent)
    : QDialog(parent), job_(std::move(job)) {
    setWindowTitle(caption);
    setModal(true);
    // The flags ask for a title bar with only a close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("progressText"));
    label->setAlignment(Qt::AlignCenter);
    label->setAccessibleName(text);
    auto* layout = new QVBoxLayout(this);
    const QRect margins = DialogUnitsToPixels(14, 14, 0, 0);
    // The rectangle's x is used for the left and right margins, its y for the top and bottom.
    layout->setContentsMargins(margins.x(), margins.y(), margins.x(), margins.y());
    layout->addWidget(label);
    setAccessibleName(caption);
    setMinimumWidth(DialogUnitsToPixels(0, 0, 200, 0).width());
}

CProgressDialog::~CProgressDialog() {
    // Destroying a std::thread that is still joinable ends the program, so the worker is joined
    // first.
    if (worker_.joinable())
        worker_.join();
}

void CProgressDialog::RunModal() {
    exec();
    // exec returns once OnWorkerDone has closed the dialog. The worker has then finished its job
    // but may not yet have left its thread.
    if (worker_.joinable())
        worker_.join();
}

void CProgressDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog shown again must not start a second worker. Assigning a new thread to a joinable
    // worker_ would end the program.
    if (started_)
        return;
    started_ = true;
    worker_ = std::thread([this] {
        if (job_)
            job_();
        // Queued with the dialog as context, so OnWorkerDone runs on the dialog's thread and not
        // on the worker.
        QMetaObject::invokeMethod(
            this, [this] { OnWorkerDone(); }, Qt::QueuedConnection);
    });
}

void CProgressDialog::OnWorkerDone() {
    // Set before close, so closeEvent no longer ignores the close.
    done_.store(true);
    close();
}

void CProgressDialog::reject() {
    // Before the job is done, a reject (Esc, for instance) is dropped.
    if (done_.load())
        QDialog::reject();
}

void CProgressDialog::accept() {
    if (done_.load())
        QDialog::accept();
}

void CProgressDialog::closeEvent(QCloseEvent* event) {
    // Before done_ is set, the close box and every other close request are ignored.
    if (!done_.load()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CProgressDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();  // Enter does nothing here
            return;
        case Qt::Key_Escape:
            event->accept();
            // Esc goes through reject and so does nothing until the job is done.
            reject();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

}  // namespace nalo::ui
