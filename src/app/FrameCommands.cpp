// The frame's document commands.
#include "app/FrameCommands.h"

#include <fcntl.h>
#include <unistd.h>

#include <string_view>

#include "app/AppRegistry.h"
#include "app/PrinterDoc.h"
#include "model/Messages.h"
#include "model/StringTable.h"
#include "platform/Platform.h"

namespace nalo::app {

namespace {

// String-table ids for the status texts, loaded through model::LoadString.
constexpr int kFactoryDefaultsStatusId = 61191;
constexpr int kSavingStatusId = 61305;

// Puts the status text back when a command ends, whichever way it ends.
class StatusScope {
  public:
    // The current text is saved before being replaced. The destructor restores it even when the
    // command throws.
    StatusScope(UserInterface& ui, int id) : ui_(ui), saved_(ui.StatusText()) {
        ui_.SetStatusText(model::LoadString(id));
    }
    ~StatusScope() { ui_.SetStatusText(saved_); }
    StatusScope(const StatusScope&) = delete;
    StatusScope& operator=(const StatusScope&) = delete;

  private:
    UserInterface& ui_;
    std::string saved_;
};

class WaitScope {
  public:
    // Pairs BeginWait with EndWait on every way out of the enclosing scope.
    explicit WaitScope(UserInterface& ui) : ui_(ui) { ui_.BeginWait(); }
    ~WaitScope() { ui_.EndWait(); }
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

  private:
    UserInterface& ui_;
};

void ShowOutOfMemory(UserInterface& ui) {
    ui.ShowMessage(model::msg::kOutOfMemoryText, model::msg::kOutOfMemoryCaption,
                   MessageIcon::Error);
}

}  // namespace

std::optional<int> FrameCommands::Apply() {
    // Started before the check, so the wait indication also covers the case where nothing is sent.
    WaitScope wait(ui_);
    // Sends only in connectionMode 0, or in mode 1 with pending changes; every other case returns
    // nothing.
    if (!(doc_.connectionMode == 0 || (doc_.connectionMode == 1 && !doc_.pendingChanges.empty()))) {
        return std::nullopt;
    }
    const int result = doc_.ApplyChanges();
    // kCommandListFailed shows the memory message, any other non-zero result the apply-failure
    // message, and 0 shows nothing.
    if (result == kCommandListFailed) {
        ShowOutOfMemory(ui_);
    } else if (result != 0) {
        ui_.ShowMessage(model::msg::kApplyFailedText, model::msg::kApplyFailedCaption,
                        MessageIcon::Error);
    }
    return result;
}

bool FrameCommands::FactoryDefaults() {
    // Asked before the wait and status scopes start, so neither is shown while the warning is
    // open.
    if (!ui_.ConfirmFactoryDefaults())
        return false;
    WaitScope wait(ui_);
    StatusScope status(ui_, kFactoryDefaultsStatusId);
    doc_.RestoreFactoryDefaults();
    return true;
}

std::optional<int> FrameCommands::SaveAsCommandFile(std::string* chosenPath) {
    // The saving status stays up for the whole command, the file dialog included.
    StatusScope status(ui_, kSavingStatusId);
    const AppRegistry registry(doc_.oemSuffix);
    std::string folder;
    const auto state = registry.ReadCurrentSaveDir(folder);
    // An unreadable stored folder ends the command before any dialog appears.
    if (state == AppRegistry::SaveDirState::ValueUnreadable)
        return std::nullopt;
    if (state == AppRegistry::SaveDirState::KeyMissing) {
        // Without the application key the dialog opens in the documents folder.
        platform::System* system = platform::Current().system;
        folder = system != nullptr ? system->DocumentsFolder() : std::string();
    }
    // For example, a folder of "/home/a" gives "/home/a/" followed by the default file name.
    const std::string defaultPath = folder.empty()
                                        ? std::string(model::msg::kDefaultCommandFileName)
                                        : folder + "/" + model::msg::kDefaultCommandFileName;

    const auto path = ui_.ChooseCommandFile(defaultPath);
    if (!path)
        return std::nullopt;
    if (chosenPath)
        *chosenPath = *path;

    WaitScope wait(ui_);
    // The folder is stored before the save and whatever its outcome. A path without a slash stores
    // an empty folder. The key is never created here.
    const size_t slash = path->rfind('/');
    registry.WriteCurrentSaveDir(slash == std::string::npos ? std::string()
                                                            : path->substr(0, slash));
    // The command file is built beside the target and replaces it only when whole, so an existing
    // file is not cleared first: a failed save leaves it as it was.
    const int result = doc_.SaveCommandFile(*path);
    if (result == kCommandListFailed) {
        ShowOutOfMemory(ui_);
    } else if (result != 0) {
        // The path is spliced in at the first %s rather than formatted printf-style, so a % in the
        // path is shown as it stands.
        const std::string_view format = model::msg::kCommandFileFailedText;
        const size_t at = format.find("%s");
        std::string message(format.substr(0, at));
        message += *path;
        message += format.substr(at + 2);
        ui_.ShowMessage(message, model::msg::kCommandFileFailedCaption, MessageIcon::Error);
    }
    return result;
}

void FrameCommands::Undo() {
    // The modified flag is cleared after the undo, so the document no longer counts as changed.
    doc_.UndoChanges();
    doc_.SetModifiedFlag(false);
}

void FrameCommands::Region(bool nonUs) {
    // Checks one region command and unchecks the other, keeping the pair exclusive.
    ui_.CheckCommand(nonUs ? cmd::kRegionNonUs : cmd::kRegionUs, true);
    ui_.CheckCommand(nonUs ? cmd::kRegionUs : cmd::kRegionNonUs, false);
    // The write's result is ignored, so the settings are reread with the new region even when it
    // was not stored.
    AppRegistry(doc_.oemSuffix).WriteRegionalSetting(nonUs ? "Non-US" : "US");
    doc_.RereadSettings(nonUs ? 1 : 0);
}

}  // namespace nalo::app
