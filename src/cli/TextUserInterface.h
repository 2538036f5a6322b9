// The user-interface interface on a terminal: messages as "CAPTION: TEXT" on stderr; questions
// asked on the terminal when standard input is one, otherwise answered from the command's flags
// (--yes, --no, --printer KEY). A question without an answer stops the command (NoAnswer).
#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/UserInterface.h"
#include "cli/ExitCodes.h"
#include "cli/MachineOptions.h"

namespace nalo::app {
class AppSession;
}

namespace nalo::cli {

// The answers a command line gives in advance.
struct TextAnswers {
    std::optional<bool> yes;                 // --yes / --no: every yes/no and OK/Cancel question
    std::optional<std::string> printer;      // --printer KEY: the chooser
    std::optional<std::string> commandFile;  // the command's FILE for Save as command file
};

// Takes --yes, --no and --printer KEY out of args. False with a message when they are malformed
// or contradict each other.
bool TakeAnswerOptions(std::vector<std::string>& args, TextAnswers& answers, std::string& error);

// A question that nobody can answer here: the command stops with this message.
class NoAnswer : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// --printer named a key that no printer has: the command stops with this message (a usage error).
class NoSuchPrinter : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The message for a --printer key that is not among keys: the keys there are, and the one meant
// when only the letter case differs.
std::string NoSuchPrinterMessage(const std::string& given, const std::vector<std::string>& keys);

// Used from the command's thread only (RunWithProgress runs its job on a worker and joins it).
class TextUserInterface final : public app::UserInterface {
  public:
    // interactive: ask on in/err (defaults: whether standard input is a terminal).
    explicit TextUserInterface(TextAnswers answers);
    TextUserInterface(TextAnswers answers, bool interactive, std::FILE* in, std::FILE* err);

    void ShowMessage(const std::string& text, const std::string& caption,
                     app::MessageIcon icon) override;
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    bool AskNoPrinter() override;
    std::optional<std::string> ChoosePrinter(const std::vector<std::string>& keys) override;
    void RunWithProgress(const std::string& caption, const std::string& text,
                         const std::function<void()>& job) override;
    bool ShowNonBidiNotice() override;
    bool ConfirmFactoryDefaults() override;
    std::optional<std::string> ChooseCommandFile(const std::string& defaultPath) override;
    std::string StatusText() override { return status_; }
    void SetStatusText(const std::string& text) override { status_ = text; }
    void BeginWait() override {}
    void EndWait() override {}
    void EnableCommand(int id, bool enable) override { enabled_[id] = enable; }
    bool IsCommandEnabled(int id) override;
    void CheckCommand(int id, bool checked) override { checked_[id] = checked; }
    void UpdateAllViews() override {}
    void InvalidateFrame() override {}

  private:
    // A yes/no style question: the flag's answer, else the terminal's, else NoAnswer.
    bool Ask(const std::string& caption, const std::string& text, const char* yesWord,
             const char* noWord);
    std::optional<std::string> ReadLine();

    TextAnswers answers_;
    bool interactive_;
    std::FILE* in_;
    std::FILE* err_;
    std::string status_;
    std::map<int, bool> enabled_;
    std::map<int, bool> checked_;
};

// The options of a command that runs the start-up: the machine, the answers, and what is left.
struct StartupCommandLine {
    MachineOptions machine;
    TextAnswers answers;
    std::vector<std::string> rest;  // the command's own arguments, in order
};

// Takes the machine and answer options out of args. False with a message when malformed, or
// when an option is left that the command does not know.
bool ParseStartupCommandLine(const std::vector<std::string>& args, StartupCommandLine& line,
                             std::string& error);

// Runs one command on the document: installs the machine, runs the start-up in a terminal user
// interface, makes sure the printer chosen is the one --printer named, calls body, and ends the
// run (the close check, the engine closed). body returns the exit status.
int RunWithDocument(const StartupCommandLine& line,
                    const std::function<int(app::AppSession&, TextUserInterface&)>& body);

}  // namespace nalo::cli
