// The start-up's and the document's windows, drawn with Qt.
#include "ui/QtUserInterface.h"

#include <QAction>
#include <QApplication>
#include <QThread>

#include "model/Messages.h"
#include "ui/FrameDialogs.h"
#include "ui/MainFrame.h"
#include "ui/MessageBoxes.h"
#include "ui/ProgressDialogs.h"
#include "ui/StartupDialogs.h"

namespace nalo::ui {

namespace {
// Converts a UTF-8 std::string to a QString. All text that crosses from the application layer into
// Qt goes through this.
QString Q(const std::string& text) {
    return QString::fromUtf8(text.c_str());
}
}  // namespace

QtUserInterface::QtUserInterface() {
    // The menu template's states: Apply and Undo grayed, both regions checked until the frame
    // unchecks the one not in effect, active help checked.
    for (int id : {app::cmd::kApply, app::cmd::kUndo})
        enabled_[id] = false;
    for (int id : {app::cmd::kRegionUs, app::cmd::kRegionNonUs, app::cmd::kActiveHelp})
        checked_[id] = true;
}

// The result type is whatever f returns. For a non-void result, that type must be
// default-constructible, because the worker-side copy is created before f runs.
template <typename F>
auto QtUserInterface::OnUiThread(F f) -> decltype(f()) {
    // thread() is the thread this QObject belongs to. A call already on that thread runs f
    // directly, because a blocking queued call to its own thread would deadlock.
    if (QThread::currentThread() == thread())
        return f();
    if constexpr (std::is_void_v<decltype(f())>) {
        QMetaObject::invokeMethod(this, f, Qt::BlockingQueuedConnection);
    } else {
        // The lambda captures result and f by reference. This holds up because
        // BlockingQueuedConnection keeps the caller waiting until the lambda has run on the
        // user-interface thread.
        decltype(f()) result{};
        QMetaObject::invokeMethod(
            this, [&] { result = f(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

// Replays the states kept so far onto the new frame. A command id with no QAction in the frame is
// skipped. A null frame only clears frame_, and later calls keep recording state without showing
// it.
void QtUserInterface::AttachFrame(CMainFrame* frame) {
    frame_ = frame;
    if (frame_ == nullptr)
        return;
    for (const auto& [id, on] : enabled_) {
        if (QAction* action = frame_->Command(id))
            action->setEnabled(on);
    }
    for (const auto& [id, on] : checked_) {
        if (QAction* action = frame_->Command(id))
            action->setChecked(on);
    }
    // An empty status_ is not pushed, so the frame's own status text stays until someone sets one.
    if (!status_.empty())
        frame_->SetStatusText(Q(status_));
}

void QtUserInterface::ShowMessage(const std::string& text, const std::string& caption,
                                  app::MessageIcon icon) {
    // Passes no parent window, where the other dialogs here pass frame_, which may itself still be
    // null.
    OnUiThread([&] { MessageBoxes::Show(nullptr, Q(text), Q(caption), icon); });
}

bool QtUserInterface::AskYesNo(const std::string& text, const std::string& caption) {
    return OnUiThread([&] { return MessageBoxes::AskYesNo(frame_, Q(text), Q(caption)); });
}

bool QtUserInterface::AskNoPrinter() {
    return OnUiThread([&] {
        CNoPrinterDialog dialog;
        return dialog.exec() == QDialog::Accepted;
    });
}

std::optional<std::string> QtUserInterface::ChoosePrinter(const std::vector<std::string>& keys) {
    return OnUiThread([&]() -> std::optional<std::string> {
        // Cancel gives nullopt. OK with an empty key list gives an empty string, because ChosenKey
        // returns that when no row is current.
        CSelectPrinterDialog dialog(keys);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.ChosenKey();
    });
}

void QtUserInterface::RunWithProgress(const std::string& caption, const std::string& text,
                                      const std::function<void()>& job) {
    OnUiThread([&] {
        // The dialog class is chosen by the exact progress text. Only kSearchProgressText gets the
        // printer-search dialog, and every other text gets the settings-query dialog.
        if (text == model::msg::kSearchProgressText) {
            CPrinterSearchDialog(Q(caption), Q(text), job, frame_).RunModal();
        } else {
            CSettingsQueryDialog(Q(caption), Q(text), job, frame_).RunModal();
        }
    });
}

bool QtUserInterface::ShowNonBidiNotice() {
    return OnUiThread([&] {
        CNonBidiNoticeDialog dialog(frame_);
        dialog.exec();
        // Returns the "do not show again" choice however the dialog was closed. The exec result is
        // ignored.
        return dialog.DoNotShowAgain();
    });
}

bool QtUserInterface::ConfirmFactoryDefaults() {
    return OnUiThread([&] {
        CFactoryDefaultsDialog dialog(frame_);
        return dialog.exec() == QDialog::Accepted;
    });
}

std::optional<std::string> QtUserInterface::ChooseCommandFile(const std::string& defaultPath) {
    return OnUiThread([&]() -> std::optional<std::string> {
        const auto path = MessageBoxes::SaveCommandFile(frame_, Q(defaultPath));
        // A null optional from the save dialog means no file was chosen.
        if (!path)
            return std::nullopt;
        return path->toStdString();
    });
}

std::string QtUserInterface::StatusText() {
    return OnUiThread([&] { return status_; });
}

void QtUserInterface::SetStatusText(const std::string& text) {
    OnUiThread([&] {
        // Stored even while no frame is attached, so that AttachFrame can show it later.
        status_ = text;
        if (frame_ != nullptr)
            frame_->SetStatusText(Q(text));
    });
}

void QtUserInterface::BeginWait() {
    OnUiThread([&] {
        // Calls nest. For example, BeginWait, BeginWait, EndWait leaves waitDepth_ at 1 with the
        // wait cursor still shown, and only the second EndWait restores the cursor.
        if (waitDepth_++ == 0)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    });
}

void QtUserInterface::EndWait() {
    OnUiThread([&] {
        // An EndWait without a matching BeginWait finds waitDepth_ at 0 and does nothing, so the
        // depth never goes negative.
        if (waitDepth_ > 0 && --waitDepth_ == 0)
            QApplication::restoreOverrideCursor();
    });
}

void QtUserInterface::EnableCommand(int id, bool enable) {
    OnUiThread([&] {
        // Recorded before the frame check, so the state survives until a frame is attached.
        enabled_[id] = enable;
        if (frame_ != nullptr) {
            if (QAction* action = frame_->Command(id))
                action->setEnabled(enable);
        }
    });
}

bool QtUserInterface::IsCommandEnabled(int id) {
    return OnUiThread([&] {
        const auto it = enabled_.find(id);
        // An id never set counts as enabled. For example, an untouched id gives true, while kApply
        // gives false from the constructor's defaults.
        return it == enabled_.end() || it->second;
    });
}

void QtUserInterface::CheckCommand(int id, bool checked) {
    OnUiThread([&] {
        checked_[id] = checked;
        if (frame_ != nullptr) {
            if (QAction* action = frame_->Command(id))
                action->setChecked(checked);
        }
    });
}

bool QtUserInterface::IsCommandChecked(int id) {
    return OnUiThread([&] {
        const auto it = checked_.find(id);
        // An id never set counts as unchecked, the opposite default to IsCommandEnabled.
        return it != checked_.end() && it->second;
    });
}

void QtUserInterface::UpdateAllViews() {
    OnUiThread([&] {
        if (frame_ != nullptr)
            frame_->UpdateAllViews();
    });
}

void QtUserInterface::InvalidateFrame() {
    OnUiThread([&] {
        if (frame_ != nullptr)
            frame_->update();
    });
}

}  // namespace nalo::ui
