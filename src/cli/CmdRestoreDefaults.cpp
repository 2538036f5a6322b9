// naloctl restore-defaults: the start-up, then Restore factory defaults (after its warning).
#include <cstdio>

#include "app/AppSession.h"
#include "app/FrameCommands.h"
#include "app/SettingsListing.h"
#include "cli/Command.h"
#include "cli/TextUserInterface.h"

namespace nalo::cli {
namespace {

// The command takes no words of its own; the start-up options choose the machine and the printer.
int Run(const std::vector<std::string>& args) {
    StartupCommandLine line;
    std::string error;
    if (!ParseStartupCommandLine(args, line, error))
        return UsageError(error);
    if (!line.rest.empty())
        return UsageError("restore-defaults takes no arguments");

    // The lambda runs once the start-up has built the document, and its return value becomes the
    // exit status.
    return RunWithDocument(line, [](app::AppSession& session, TextUserInterface& ui) {
        app::CPrinterDoc& doc = session.Doc();
        // The command is refused either when the interface reports Factory defaults as disabled or
        // when the document has no printer.
        if (!ui.IsCommandEnabled(app::cmd::kFactoryDefaults) || doc.noPrinter) {
            std::fprintf(stderr,
                         "naloctl: no printer answered, so its factory defaults cannot be "
                         "restored\n");
            return kExitFailed;
        }
        // A false result from FactoryDefaults, e.g. when its warning is answered no, ends the
        // command with kExitFailed.
        if (!app::FrameCommands(doc, ui).FactoryDefaults()) {
            std::fprintf(stderr, "naloctl: not restored\n");
            return kExitFailed;
        }
        std::printf("factory defaults restored on %s\n", session.App().selectedPrinter.c_str());
        // Only in connection mode 0 are the settings listed, as read again after the restore.
        if (doc.connectionMode == 0) {
            for (const std::string& text : app::ListSettingsByCategory(doc, true, true)) {
                std::printf("%s\n", text.c_str());
            }
        }
        return 0;
    });
}

const CommandRegistration reg{Command{
    "restore-defaults",
    "restore-defaults [--virtual DIR] [--printer KEY] [--yes]   restore factory defaults",
    "Runs the start-up, asks the factory-defaults warning (answered by --yes / --no when\n"
    "standard input is not a terminal) and restores the printer's factory defaults; when the\n"
    "printer reports its values, prints them as read again.\n"
    "Options: --printer KEY; --yes / --no; --virtual DIR; --state-dir DIR.\n",
    Run, "naloctl restore-defaults --virtual /tmp/vm --printer 'USB001 - Corvane Q380' --yes"}};

}  // namespace
}  // namespace nalo::cli
