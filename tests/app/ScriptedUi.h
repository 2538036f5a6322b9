// A user interface for tests: records every call with its texts and answers from a script. A
// question the script does not answer fails the test.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/UserInterface.h"

namespace nalo::app::testing {

// One recorded call: kind names the UserInterface method, text and caption carry its arguments,
// and icon stays Info unless the call passes its own. Defaulted equality lets a test compare whole
// event lists with EXPECT_EQ.
struct UiEvent {
    std::string kind;  // message, question, noPrinter, chooser, progress, notice, confirmDefaults,
                       // chooseFile
    std::string text;
    std::string caption;
    MessageIcon icon = MessageIcon::Info;
    bool operator==(const UiEvent&) const = default;
};

// Lets gtest print a mismatched event readably; the icon is printed as its integer value.
inline std::ostream& operator<<(std::ostream& os, const UiEvent& e) {
    return os << "{" << e.kind << ", \"" << e.text << "\", \"" << e.caption << "\", "
              << static_cast<int>(e.icon) << "}";
}

// Every override appends to events before it answers, so events keep the order of the calls. Each
// question pops the front of its own deque through Take.
class ScriptedUi final : public UserInterface {
  public:
    // Answers, taken front first.
    std::deque<bool> yesNo;
    std::deque<bool> noPrinter;                      // true OK, false Cancel
    std::deque<std::optional<std::string>> chooser;  // nothing: Cancel
    std::deque<bool> noticeTicked;                   // "do not show again" ticked
    std::deque<bool> confirmDefaults;
    std::deque<std::optional<std::string>> commandFile;
    // Runs on the test thread before each progress job (index from 0), e.g. to change a printer.
    std::function<void(int index)> beforeProgress;
    // Pressed in the notice before OK.
    std::function<void()> noticeHelp;

    // What happened.
    std::vector<UiEvent> events;
    // One entry per ChoosePrinter call, holding the keys offered that time, in the same order as
    // the chooser events.
    std::vector<std::vector<std::string>> chooserLists;
    std::vector<std::string> statusHistory;  // every text set, in order
    // updates and invalidations count UpdateAllViews and InvalidateFrame calls. waitDepth rises on
    // BeginWait and falls on EndWait, so balanced calls end at 0.
    int updates = 0;
    int invalidations = 0;
    int waitDepth = 0;
    // The last state CheckCommand set for each command id.
    std::map<int, bool> checked;
    // Starts true and is cleared if any progress job runs on the caller's thread; nothing sets it
    // back.
    bool progressOnOtherThread = true;

    // Only the "message" events, in call order.
    std::vector<UiEvent> Messages() const {
        std::vector<UiEvent> out;
        for (const auto& e : events) {
            if (e.kind == "message")
                out.push_back(e);
        }
        return out;
    }
    // The kind of every event, for checking the order of calls at a glance.
    std::vector<std::string> Kinds() const {
        std::vector<std::string> out;
        for (const auto& e : events)
            out.push_back(e.kind);
        return out;
    }

    void ShowMessage(const std::string& text, const std::string& caption,
                     MessageIcon icon) override {
        events.push_back({"message", text, caption, icon});
    }
    bool AskYesNo(const std::string& text, const std::string& caption) override {
        events.push_back({"question", text, caption, MessageIcon::Question});
        // An empty yesNo deque fails the test and answers false, that is No.
        return Take(yesNo, "yes/no question", false);
    }
    bool AskNoPrinter() override {
        events.push_back({"noPrinter", "", "", MessageIcon::Info});
        return Take(noPrinter, "no-printer dialog", false);
    }
    std::optional<std::string> ChoosePrinter(const std::vector<std::string>& keys) override {
        events.push_back({"chooser", "", "", MessageIcon::Info});
        chooserLists.push_back(keys);
        return Take(chooser, "printer chooser", std::optional<std::string>());
    }
    void RunWithProgress(const std::string& caption, const std::string& text,
                         const std::function<void()>& job) override {
        // Counts progress calls from 0 over the object's whole life; beforeProgress receives this
        // count.
        const int index = progressCount_++;
        events.push_back({"progress", text, caption, MessageIcon::Info});
        if (beforeProgress)
            beforeProgress(index);
        const auto caller = std::this_thread::get_id();
        // The job runs on a new thread, and join blocks until it ends, so RunWithProgress returns
        // only after the job. The by-reference captures stay valid because the join comes before
        // the function returns.
        std::thread worker([&] {
            if (std::this_thread::get_id() == caller)
                progressOnOtherThread = false;
            job();
        });
        worker.join();
    }
    bool ShowNonBidiNotice() override {
        events.push_back({"notice", "", "", MessageIcon::Info});
        // Help is pressed before the ticked answer is taken, the order a user would follow.
        if (noticeHelp)
            noticeHelp();
        return Take(noticeTicked, "read-back notice", false);
    }
    bool ConfirmFactoryDefaults() override {
        events.push_back({"confirmDefaults", "", "", MessageIcon::Info});
        return Take(confirmDefaults, "factory-defaults warning", false);
    }
    std::optional<std::string> ChooseCommandFile(const std::string& defaultPath) override {
        events.push_back({"chooseFile", defaultPath, "", MessageIcon::Info});
        return Take(commandFile, "save dialog", std::optional<std::string>());
    }
    // Reads back the last text given to SetStatusText, empty before the first call.
    std::string StatusText() override { return status_; }
    void SetStatusText(const std::string& text) override {
        status_ = text;
        statusHistory.push_back(text);
    }
    void BeginWait() override { ++waitDepth; }
    void EndWait() override { --waitDepth; }
    void EnableCommand(int id, bool enable) override { enabled_[id] = enable; }
    // An id never passed to EnableCommand falls back to its start state: enabled, except kApply
    // and kUndo.
    bool IsCommandEnabled(int id) override {
        const auto it = enabled_.find(id);
        if (it != enabled_.end())
            return it->second;
        return id != cmd::kApply && id != cmd::kUndo;  // the menu template's start states
    }
    void CheckCommand(int id, bool on) override { checked[id] = on; }
    void UpdateAllViews() override { ++updates; }
    void InvalidateFrame() override { ++invalidations; }

  private:
    // Pops and returns the front answer. On an empty deque it records a non-fatal gtest failure
    // naming the dialog and returns fallback, so the code under test keeps running.
    template <typename T>
    T Take(std::deque<T>& answers, const char* what, T fallback) {
        if (answers.empty()) {
            ADD_FAILURE() << "the script has no answer for the " << what;
            return fallback;
        }
        T answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::string status_;
    std::map<int, bool> enabled_;
    int progressCount_ = 0;
};

}  // namespace nalo::app::testing
