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
#include "cli/OutputFiles.h"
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
    // Each word after the file is split at its first '=', so "A=B=C" gives name A and value "B=C";
    // the value may be empty.
    std::vector<std::pair<std::string, std::string>> items;
    for (size_t i = 1; i < line.rest.size(); ++i) {
        const std::string& arg = line.rest[i];
        const size_t eq = arg.find('=');
        // A word without '=', or one that starts with '=', stops the command before the start-up
        // runs.
        if (eq == std::string::npos || eq == 0) {
            return UsageError("'" + arg + "' is not NAME=VALUE");
        }
        items.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
    }

    namespace fs = std::filesystem;
    OutputFiles out;
    // The file plan and the replace check run before the start-up, so a refusal never touches the
    // printer.
    if (!PlanCommandFile(line.rest[0], out, error))
        return UsageError("save-from-printer: " + error);
    // answers.yes is unset when neither --yes nor --no was given, and then both flags stay false.
    const bool yes = line.answers.yes && *line.answers.yes;
    const bool no = line.answers.yes && !*line.answers.yes;
    if (int refused = MayReplace(out, yes, no); refused != kExitDone)
        return refused;
    const fs::path file = out.commandFile;
    // The planned file is stored in the answers, which reach the user interface through
    // RunWithDocument.
    line.answers.commandFile = file.string();

    // items is captured by reference; the lambda runs inside RunWithDocument, while Run's locals
    // still exist.
    return RunWithDocument(line, [&items](app::AppSession& session, TextUserInterface& ui) {
        app::CPrinterDoc& doc = session.Doc();
        std::vector<std::string> npaItems;
        // CheckSettingItems takes the NAME:VALUE form, so the pairs are rejoined with ':' for it.
        for (const auto& [name, value] : items)
            npaItems.push_back(name + ":" + value);
        std::string refused;
        if (!CheckSettingItems(npaItems, refused))
            return ReportRefusedItems(refused, "nothing was written");
        std::vector<app::SettingEdit> edits;
        // Every item is prepared even after one fails, so each refused item gets its own message.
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
        // Any refused item stops the command with kExitUsage before the document is changed.
        if (edits.size() != items.size()) {
            std::fprintf(stderr, "naloctl: nothing was written\n");
            return kExitUsage;
        }
        // Only now are the edits stored in the document, after all of them were accepted.
        for (const app::SettingEdit& edit : edits) {
            doc.Edit(edit.npaName, edit.valueText);
        }
        // The count is taken before the save and the undo: all current values in connection mode
        // 0, otherwise only the pending changes.
        const size_t count =
            doc.connectionMode == 0 ? doc.currentValues.size() : doc.pendingChanges.size();

        app::FrameCommands commands(doc, ui);
        std::string path;
        // An empty result means the save did not run, and path may stay empty; a number is the
        // write result.
        const auto result = commands.SaveAsCommandFile(&path);
        // The edits were meant for the file only.
        if (!edits.empty()) {
            // Undo runs whether or not the save worked, and only when there were edits to take
            // back.
            commands.Undo();
        }
        if (!result) {
            return Report(kExitFailed,
                          "nothing was written: the last save folder (CurrentSaveDir) could not "
                          "be read from the state folder's settings file");
        }
        // A nonzero result means the command file or its offline.npa could not be written.
        if (*result != 0) {
            return Report(kExitCannotCreate, "cannot write " + path +
                                                 " or the offline.npa "
                                                 "beside it (result " +
                                                 std::to_string(*result) + ")");
        }
        // offline.npa is named as the file in the same folder as path.
        std::printf("wrote %s (%zu value%s, %s) and %s\n", path.c_str(), count,
                    count == 1 ? "" : "s",
                    doc.connectionMode == 0 ? "as read from the printer, with the edits"
                                            : "the edits only: values are not read back",
                    (fs::path(path).parent_path() / "offline.npa").c_str());
        return 0;
    });
}

const CommandRegistration reg{Command{
    "save-from-printer",
    "save-from-printer FILE.npa [NAME=VALUE...] [--printer KEY]  write a command file from the "
    "printer's values",
    "Runs the start-up, stores the NAME=VALUE edits as 'set' checks them, then Save as command\n"
    "file: FILE.npa receives one write command per setting the printer reported, with the\n"
    "edits (or, when the printer cannot report its values, e.g. on a parallel port or without a\n"
    "printer, the edits only), and offline.npa beside it the offline packet. Nothing is sent to\n"
    "the printer. An existing FILE.npa or offline.npa is replaced only with --yes; FILE may not\n"
    "itself be named offline.npa. Waiting for the printer's buffers is shown on a terminal.\n"
    "Options:\n"
    "  --printer KEY     the printer to use (see 'naloctl printers')\n"
    "  --yes / --no      answer the start-up's questions and allow (or refuse) replacing files\n"
    "  --virtual DIR     use the virtual machine in DIR (or NALO_VIRTUAL_DIR)\n"
    "  --model-dir DIR   the model files' folder (or NALO_MODEL_DIR)\n"
    "  --state-dir DIR   the real machine's state folder (or NALO_STATE_DIR)\n",
    Run,
    "naloctl save-from-printer /tmp/vm/out.npa QUALITY.TONERDARKNESS=5 --virtual /tmp/vm \\\n"
    "    --printer 'USB001 - Corvane Q380'"}};

}  // namespace
}  // namespace nalo::cli
