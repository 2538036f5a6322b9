// naloctl set NAME=VALUE...: the start-up, the edits stored as the forms store them (each checked
// against the model and the printer's choices before anything is sent), then Apply.
#include <cstdio>

#include "app/AppSession.h"
#include "app/FrameCommands.h"
#include "app/SettingEdit.h"
#include "cli/Command.h"
#include "cli/TextUserInterface.h"

namespace nalo::cli {
namespace {

struct Item {
    std::string name;
    std::string value;
};

int Run(const std::vector<std::string>& args) {
    StartupCommandLine line;
    std::string error;
    if (!ParseStartupCommandLine(args, line, error))
        return UsageError(error);
    if (line.rest.empty())
        return UsageError("set needs at least one NAME=VALUE");
    std::vector<Item> items;
    for (const std::string& arg : line.rest) {
        const size_t eq = arg.find('=');
        if (eq == std::string::npos || eq == 0) {
            return UsageError("'" + arg + "' is not NAME=VALUE");
        }
        items.push_back({arg.substr(0, eq), arg.substr(eq + 1)});
    }

    return RunWithDocument(line, [&items](app::AppSession& session, TextUserInterface& ui) {
        app::CPrinterDoc& doc = session.Doc();
        std::vector<app::SettingEdit> edits;
        bool valid = true;
        for (const Item& item : items) {
            app::SettingEdit edit;
            std::string why;
            if (!app::PrepareSettingEdit(doc, item.name, item.value, edit, why)) {
                std::fprintf(stderr, "naloctl: %s=%s: %s %s\n", item.name.c_str(),
                             item.value.c_str(), item.name.c_str(), why.c_str());
                valid = false;
                continue;
            }
            edits.push_back(edit);
        }
        if (!valid) {
            std::fprintf(stderr, "naloctl: nothing was sent\n");
            return 64;
        }
        if (doc.noPrinter) {
            std::fprintf(stderr,
                         "naloctl: no printer answered, so settings cannot be applied; only "
                         "'naloctl save-from-printer' works without a printer\n");
            return kExitFailed;
        }
        for (const app::SettingEdit& edit : edits)
            doc.Edit(edit.npaName, edit.valueText);

        if (!ui.IsCommandEnabled(app::cmd::kApply)) {
            std::fprintf(stderr, "naloctl: Apply is not available\n");
            return kExitFailed;
        }
        const auto result = app::FrameCommands(doc, ui).Apply();
        const int code = result.value_or(0);
        std::printf("%s %s\n", code == 0 ? "applied to" : "NOT applied to",
                    session.App().selectedPrinter.c_str());
        for (const app::SettingEdit& edit : edits) {
            std::printf("  %s=%s", edit.npaName.c_str(), edit.valueText.c_str());
            if (doc.connectionMode == 0) {
                const auto it = doc.currentValues.find(edit.npaName);
                std::printf("\tread back: %s",
                            it == doc.currentValues.end() ? "" : it->second.c_str());
            }
            std::printf("\n");
        }
        std::printf("result: %d\n", code);
        return code == 0 ? 0 : kExitFailed;
    });
}

const CommandRegistration reg{Command{
    "set", "set NAME=VALUE... [--virtual DIR] [--printer KEY]   change settings on the printer",
    "Runs the start-up, stores each NAME=VALUE as the settings forms would (NAME is an NPA name\n"
    "of the model, letter case ignored; VALUE a value the model and the printer offer, a number\n"
    "within the setting's range, or a text within its length), then applies the changes.\n"
    "Nothing is sent when any item is refused. Prints what was applied and the result; when the\n"
    "printer reports its values, the value read back after the apply.\n"
    "Options: --printer KEY; --yes / --no answer the start-up's and the close's questions when\n"
    "standard input is not a terminal; --virtual DIR; --state-dir DIR.\n",
    Run,
    "naloctl set QUALITY.TONERDARKNESS=5 --virtual /tmp/vm --printer 'USB001 - Corvane Q380'"}};

}  // namespace
}  // namespace nalo::cli
