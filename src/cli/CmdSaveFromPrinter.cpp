// naloctl save-from-printer FILE.npa [NAME=VALUE...]: the start-up, the edits stored as the forms
// store them, then Save as command file: every value the printer reported when it reports its
// values, otherwise only the edits. The edits are then undone, so nothing reaches the printer.
#include <cstdio>
#include <filesystem>
#include <utility>

#include "app/AppSession.h"
#include "app/FrameCommands.h"
#include "app/SettingEdit.h"
#include "cli/Command.h"
#include "cli/TextUserInterface.h"

namespace nalo::cli {
namespace {

int Run(const std::vector<std::string>& args) {
    StartupCommandLine line;
    std::string error;
    if (!ParseStartupCommandLine(args, line, error)) {
        return UsageError(error);
    }
    if (line.rest.empty()) {
        return UsageError("save-from-printer needs a FILE.npa");
    }
    std::vector<std::pair<std::string, std::string>> items;
    for (size_t i = 1; i < line.rest.size(); ++i) {
        const std::string& arg = line.rest[i];
        const size_t eq = arg.find('=');
        if (eq == std::string::npos || eq == 0) {
            return UsageError("'" + arg + "' is not NAME=VALUE");
        }
        items.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
    }

    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file = fs::absolute(line.rest[0], ec);
    if (ec || file.filename().empty()) {
        return UsageError("'" + line.rest[0] + "' is not a file path");
    }
    // The save dialog accepts only a path whose folder exists, and asks before it replaces a file.
    if (!fs::is_directory(file.parent_path(), ec)) {
        return UsageError("the folder of '" + file.string() + "' does not exist");
    }
    if (fs::is_directory(file, ec)) {
        return UsageError("'" + file.string() + "' is a folder");
    }
    if (fs::exists(file, ec) && !(line.answers.yes && *line.answers.yes)) {
        return UsageError("'" + file.string() + "' exists; add --yes to replace it");
    }
    line.answers.commandFile = file.string();

    return RunWithDocument(line, [&items](app::AppSession& session, TextUserInterface& ui) {
        app::CPrinterDoc& doc = session.Doc();
        std::vector<app::SettingEdit> edits;
        for (const auto& [name, value] : items) {
            app::SettingEdit edit;
            std::string why;
            if (!app::PrepareSettingEdit(doc, name, value, edit, why)) {
                std::fprintf(stderr, "naloctl: %s=%s: %s %s\n", name.c_str(), value.c_str(),
                             name.c_str(), why.c_str());
                continue;
            }
            edits.push_back(edit);
        }
        if (edits.size() != items.size()) {
            std::fprintf(stderr, "naloctl: nothing was written\n");
            return 64;
        }
        for (const app::SettingEdit& edit : edits) {
            doc.Edit(edit.npaName, edit.valueText);
        }
        const size_t count =
            doc.connectionMode == 0 ? doc.currentValues.size() : doc.pendingChanges.size();

        app::FrameCommands commands(doc, ui);
        std::string path;
        const auto result = commands.SaveAsCommandFile(&path);
        // The edits were meant for the file only.
        if (!edits.empty()) {
            commands.Undo();
        }
        if (!result) {
            std::fprintf(stderr,
                         "naloctl: nothing written: the save folder (CurrentSaveDir) could not be "
                         "read from the registry\n");
            return kExitFailed;
        }
        if (*result != 0) {
            return kExitFailed;
        }
        std::printf("wrote %s (%zu values, %s) and %s\n", path.c_str(), count,
                    doc.connectionMode == 0 ? "as read from the printer, with the edits"
                                            : "the edits only: values are not read back",
                    (fs::path(path).parent_path() / "offline.npa").c_str());
        return 0;
    });
}

const CommandRegistration reg{Command{
    "save-from-printer",
    "save-from-printer FILE.npa [NAME=VALUE...] [--virtual DIR] [--printer KEY]   write a "
    "command file",
    "Runs the start-up, stores the NAME=VALUE edits as 'set' checks them, then Save as command\n"
    "file: FILE.npa receives one write command per setting the printer reported, with the\n"
    "edits (or, when the printer cannot report its values, e.g. on a parallel port or without a\n"
    "printer, the edits only), and offline.npa beside it the offline packet. Nothing is sent to\n"
    "the printer. An existing FILE is replaced only with --yes.\n"
    "Options: --printer KEY; --yes / --no; --virtual DIR; --state-dir DIR.\n",
    Run}};

}  // namespace
}  // namespace nalo::cli
