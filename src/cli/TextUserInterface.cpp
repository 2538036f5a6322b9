// The user-interface interface on a terminal.
#include "cli/TextUserInterface.h"

#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "app/AppSession.h"
#include "cli/EnglishLines.h"
#include "cli/MachineOptions.h"
#include "model/Messages.h"
#include "platform/AsciiCase.h"

namespace nalo::cli {

namespace {}  // namespace

// When neither --yes nor --no is given, answers.yes is left as it was, so questions are asked.
// --printer overwrites the preset printer only when it is given.
bool TakeAnswerOptions(std::vector<std::string>& args, TextAnswers& answers, std::string& error) {
    const bool yes = TakeFlag(args, "--yes");
    const bool no = TakeFlag(args, "--no");
    if (yes && no) {
        error = "--yes and --no exclude each other";
        return false;
    }
    if (yes || no)
        answers.yes = yes;
    std::string printer;
    if (!TakeOption(args, "--printer", printer, error))
        return false;
    if (!printer.empty())
        answers.printer = printer;
    return true;
}

// The interface is interactive only when standard input is a terminal. Prompts and messages go to
// standard error.
TextUserInterface::TextUserInterface(TextAnswers answers)
    : TextUserInterface(std::move(answers), ::isatty(STDIN_FILENO) != 0, stdin, stderr) {}

TextUserInterface::TextUserInterface(TextAnswers answers, bool interactive, std::FILE* in,
                                     std::FILE* err)
    : answers_(std::move(answers)), interactive_(interactive), in_(in), err_(err) {}

// The icon is ignored. The English lead comes first, then the caption and the product's own text.
void TextUserInterface::ShowMessage(const std::string& text, const std::string& caption,
                                    app::MessageIcon) {
    std::fprintf(err_, "naloctl: %s\n  %s: %s\n", EnglishLead(caption, text).c_str(),
                 caption.c_str(), text.c_str());
    std::fflush(err_);
}

// Returns nullopt only when input ends before any character is read. A last line without a newline
// is still returned. Trailing carriage returns and spaces and leading spaces are removed, so "
// yes\r" becomes "yes".
std::optional<std::string> TextUserInterface::ReadLine() {
    std::string line;
    int c;
    while ((c = std::fgetc(in_)) != EOF && c != '\n')
        line.push_back(static_cast<char>(c));
    if (c == EOF && line.empty())
        return std::nullopt;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    while (!line.empty() && line.front() == ' ')
        line.erase(0, 1);
    return line;
}

// A preset --yes or --no answers at once and is echoed. Without one, a non-terminal input ends the
// command with NoAnswer. Otherwise the prompt repeats until the reply is the yes or no word, or y,
// yes, n or no, ignoring case. For example, with the word "ok", "OK" counts as yes.
bool TextUserInterface::Ask(const std::string& caption, const std::string& text,
                            const char* yesWord, const char* noWord) {
    const std::string english = EnglishLead(caption, text);
    if (answers_.yes) {
        std::fprintf(err_, "naloctl: %s\n  %s: %s\n  -> %s (%s)\n", english.c_str(),
                     caption.c_str(), text.c_str(), *answers_.yes ? yesWord : noWord,
                     *answers_.yes ? "--yes" : "--no");
        std::fflush(err_);
        return *answers_.yes;
    }
    if (!interactive_) {
        throw NoAnswer("a question needs an answer: " + english + "\n  " + caption + ": " + text +
                       "\nstandard input is not a terminal: answer with --yes (" + yesWord +
                       ") or --no (" + noWord + ")");
    }
    while (true) {
        std::fprintf(err_, "%s\n  %s: %s\n[%s/%s] ", english.c_str(), caption.c_str(), text.c_str(),
                     yesWord, noWord);
        std::fflush(err_);
        const auto line = ReadLine();
        if (!line)
            throw NoAnswer("no answer to \"" + caption + "\" (end of input)");
        const std::string answer = platform::AsciiLower(*line);
        if (answer == platform::AsciiLower(yesWord) || answer == "y" || answer == "yes")
            return true;
        if (answer == platform::AsciiLower(noWord) || answer == "n" || answer == "no")
            return false;
    }
}

bool TextUserInterface::AskYesNo(const std::string& text, const std::string& caption) {
    return Ask(caption, text, "yes", "no");
}

// Here the words are ok and cancel, so "ok" or "y" continues without a printer.
bool TextUserInterface::AskNoPrinter() {
    return Ask(model::msg::kNoPrinterCaption, model::msg::kNoPrinterText, "ok", "cancel");
}

bool TextUserInterface::ConfirmFactoryDefaults() {
    return Ask(model::msg::kFactoryDefaultsCaption, model::msg::kFactoryDefaultsText, "yes", "no");
}

// For example, given "hp1" with keys {"HP1", "x"}, the message names 'HP1' as the likely meaning
// and lists both keys. When several keys differ only in case, the last one is suggested.
std::string NoSuchPrinterMessage(const std::string& given, const std::vector<std::string>& keys) {
    std::string list, meant;
    for (const auto& key : keys) {
        list += (list.empty() ? "'" : ", '") + key + "'";
        if (platform::AsciiLower(key) == platform::AsciiLower(given))
            meant = key;
    }
    std::string message = "there is no printer '" + given + "'";
    if (!meant.empty())
        message += "; did you mean '" + meant + "'? (printer keys are matched exactly)";
    message +=
        list.empty() ? std::string("; no printer is installed") : "; the printers are: " + list;
    return message;
}

// A preset --printer must equal a key exactly, or NoSuchPrinter is thrown. Without a preset, a
// non-terminal input throws NoAnswer with the numbered list. At a terminal, an empty line picks
// the first key and cancel or c picks none. A number from 1 to the count, or an exact key, picks
// that printer, and anything else asks again.
std::optional<std::string> TextUserInterface::ChoosePrinter(const std::vector<std::string>& keys) {
    if (answers_.printer) {
        for (const auto& key : keys) {
            if (key == *answers_.printer)
                return answers_.printer;
        }
        throw NoSuchPrinter(NoSuchPrinterMessage(*answers_.printer, keys));
    }
    std::string list;
    for (size_t i = 0; i < keys.size(); ++i) {
        list += "  " + std::to_string(i + 1) + ") " + keys[i] + "\n";
    }
    if (!interactive_) {
        throw NoAnswer("several printers answered; choose one with --printer KEY:\n" + list);
    }
    while (true) {
        std::fprintf(err_, "Several printers answered:\n%sPrinter to configure [1], or 'cancel': ",
                     list.c_str());
        std::fflush(err_);
        const auto line = ReadLine();
        if (!line)
            throw NoAnswer("no printer chosen (end of input)");
        if (line->empty())
            return keys.empty() ? std::nullopt : std::optional(keys.front());
        if (platform::AsciiLower(*line) == "cancel" || platform::AsciiLower(*line) == "c")
            return std::nullopt;
        char* end = nullptr;
        const long n = std::strtol(line->c_str(), &end, 10);
        // The whole line must be a number. For "2x", end points at 'x', so the line is then tried
        // as a key.
        if (end != nullptr && *end == '\0' && n >= 1 && static_cast<size_t>(n) <= keys.size()) {
            return keys[static_cast<size_t>(n - 1)];
        }
        for (const auto& key : keys) {
            if (key == *line)
                return key;
        }
    }
}

void TextUserInterface::RunWithProgress(const std::string& caption, const std::string& text,
                                        const std::function<void()>& job) {
    // The caption is shown only when standard error is a terminal, so logs from scripts stay free
    // of it.
    if (::isatty(::fileno(err_)) != 0) {
        std::fprintf(err_, "%s: %s\n", caption.c_str(), text.c_str());
        std::fflush(err_);
    }
    // The job runs on its own thread but is joined at once, so the call blocks until the job ends.
    std::thread worker(job);
    worker.join();
}

bool TextUserInterface::ShowNonBidiNotice() {
    std::fprintf(err_, "naloctl: %s\n  %s: %s\n",
                 EnglishLead(model::msg::kNonBidiCaption, model::msg::kNonBidiText).c_str(),
                 model::msg::kNonBidiCaption, model::msg::kNonBidiText);
    std::fflush(err_);
    return false;
}

// No prompt is shown. The file name preset in the answers is returned, or nothing when none was
// set.
std::optional<std::string> TextUserInterface::ChooseCommandFile(const std::string&) {
    return answers_.commandFile;
}

// An entry in enabled_ overrides the starting state.
bool TextUserInterface::IsCommandEnabled(int id) {
    const auto it = enabled_.find(id);
    if (it != enabled_.end())
        return it->second;
    // The menu starts with Apply and Undo grayed and every other item enabled.
    return id != app::cmd::kApply && id != app::cmd::kUndo;
}

// Works on a copy of args. The order is machine options, then the --model refusal, then --yes,
// --no and --printer, then any option left over. line.rest holds what remains.
bool ParseStartupCommandLine(const std::vector<std::string>& args, StartupCommandLine& line,
                             std::string& error) {
    std::vector<std::string> rest = args;
    if (!ParseMachineOptions(rest, line.machine, error))
        return false;
    if (!line.machine.modelFile.empty()) {
        error =
            "--model does not apply here: the start-up takes the model file that lists the "
            "printer's driver";
        return false;
    }
    if (!TakeAnswerOptions(rest, line.answers, error))
        return false;
    const std::string unknown = FirstUnknownOption(rest);
    if (!unknown.empty()) {
        error = "unknown option '" + unknown + "'";
        return false;
    }
    line.rest = rest;
    return true;
}

namespace {

// A key of a printer the machine has that dropped out of the choice because it did not answer the
// probe: not a wrong command line but a silent printer. (The start-up removes unanswered printers
// only from the port table; the driver table still lists every printer the machine has.)
bool InstalledButSilent(app::AppSession& session, const std::string& key) {
    // The printer is in the driver table but not in the port table.
    return session.App().tables.printerDrivers.count(key) != 0 &&
           session.App().tables.printers.count(key) == 0;
}

std::string SilentPrinterMessage(const std::string& key) {
    return "the printer '" + key +
           "' did not answer: check that it is on, online and connected (see 'naloctl printers')";
}

}  // namespace

// Opens the machine, starts the document through the terminal interface, and runs body on it. The
// NoSuchPrinter and NoAnswer exceptions that the interface throws are turned into exit statuses.
int RunWithDocument(const StartupCommandLine& line,
                    const std::function<int(app::AppSession&, TextUserInterface&)>& body) {
    int opened = kExitDone;
    auto machine = OpenSessionOrReport(line.machine, "", &opened);
    if (!machine)
        return opened;
    TextUserInterface ui(line.answers);
    app::AppSession session(ui);
    int status = 0;
    try {
        if (!session.Start())
            return kExitStartupStopped;
        const std::string& chosen = session.App().selectedPrinter;
        // A --printer preset is checked against the chosen printer even though ChoosePrinter was
        // never called.
        if (line.answers.printer && *line.answers.printer != chosen) {
            // Only one printer remained, so the start-up took it without asking; it is not the
            // one the command line asked for, and acting on it would be a guess.
            const std::string message = NoSuchPrinterMessage(*line.answers.printer, {chosen});
            const bool silent = InstalledButSilent(session, *line.answers.printer);
            // The session is closed before the silent-printer check's result is reported.
            session.Close();
            if (silent)
                return Report(kExitNoPrinter, SilentPrinterMessage(*line.answers.printer));
            return Report(kExitUsage, message + " (see 'naloctl printers')");
        }
        status = body(session, ui);
        session.Close();
    } catch (const NoSuchPrinter& e) {
        // NoSuchPrinter comes only from ChoosePrinter when --printer was given, so answers.printer
        // holds a value here.
        if (InstalledButSilent(session, *line.answers.printer))
            return Report(kExitNoPrinter, SilentPrinterMessage(*line.answers.printer));
        return Report(kExitUsage, std::string(e.what()) + " (see 'naloctl printers')");
    } catch (const NoAnswer& e) {
        std::fprintf(stderr, "naloctl: %s\n", e.what());
        // status is non-zero only when body had already returned, so a NoAnswer thrown by Close
        // keeps body's status.
        return status != 0 ? status : kExitNoAnswer;
    }
    return status;
}

}  // namespace nalo::cli
