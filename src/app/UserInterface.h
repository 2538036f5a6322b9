// What the start-up and the settings document show or ask, as one small interface: the desktop
// front end implements it with windows, naloctl with the terminal, the tests with a script.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nalo::app {

// Menu command ids of the main frame (fixed numbers shared with the resources).
namespace cmd {
inline constexpr int kApply = 32776;
inline constexpr int kFactoryDefaults = 32777;
inline constexpr int kSaveCommandFile = 32778;
inline constexpr int kUndo = 32779;
inline constexpr int kActiveHelp = 32781;
inline constexpr int kUtilityHelp = 32782;
inline constexpr int kRegionUs = 32786;
inline constexpr int kRegionNonUs = 32787;
}  // namespace cmd

enum class MessageIcon { Error, Question, Info };

// Every call comes from the user-interface thread, except that RunWithProgress runs its job on a
// worker thread of its own. Modal calls return only when the user has answered.
class UserInterface {
  public:
    virtual ~UserInterface() = default;

    // Message box with an OK button and no owner window.
    virtual void ShowMessage(const std::string& text, const std::string& caption,
                             MessageIcon icon) = 0;
    // Yes/No question with the question icon, owned by the main window. True on Yes.
    virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;

    // The no-printer dialog (its own caption, text and buttons). True for OK, false for Cancel.
    virtual bool AskNoPrinter() = 0;
    // The printer chooser. keys arrive sorted; the first is selected when it opens. The chosen
    // key, or nothing when the user cancelled.
    virtual std::optional<std::string> ChoosePrinter(const std::vector<std::string>& keys) = 0;
    // Shows a progress dialog with caption and text, runs job on a worker thread meanwhile, and
    // returns once the job has ended (the dialog cannot be closed before that). Whatever job
    // writes is visible to the caller after the return.
    virtual void RunWithProgress(const std::string& caption, const std::string& text,
                                 const std::function<void()>& job) = 0;
    // The read-back notice ("bidirectional support is off"). Its Help button opens "trbls.html"
    // through the platform shell and leaves the notice open. Returns whether "do not show this
    // dialog again" was ticked when the user pressed OK.
    virtual bool ShowNonBidiNotice() = 0;
    // The factory-defaults warning. True for Yes.
    virtual bool ConfirmFactoryDefaults() = 0;
    // The Save As dialog for a command file, opened on defaultPath. The chosen full path, or
    // nothing when cancelled.
    virtual std::optional<std::string> ChooseCommandFile(const std::string& defaultPath) = 0;

    // The status bar's only pane.
    virtual std::string StatusText() = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    // Wait cursor while a command talks to the printer (calls nest).
    virtual void BeginWait() = 0;
    virtual void EndWait() = 0;

    // Menu items by command id.
    virtual void EnableCommand(int id, bool enable) = 0;
    virtual bool IsCommandEnabled(int id) = 0;
    virtual void CheckCommand(int id, bool checked) = 0;

    // Every form reloads its controls from the document.
    virtual void UpdateAllViews() = 0;
    // The main window repaints (so the menu bar shows new item states).
    virtual void InvalidateFrame() = 0;
};

}  // namespace nalo::app
