// naloctl region us|non-us: the start-up, then the regional command: RegionalSettings written and
// the settings read again for that region (only where the printer cannot report its values).
#include <cstdio>

#include "app/AppSession.h"
#include "app/FrameCommands.h"
#include "app/SettingsListing.h"
#include "cli/Command.h"
#include "cli/TextUserInterface.h"

namespace nalo::cli {
namespace {

int Run(const std::vector<std::string>& args) {
    StartupCommandLine line;
    std::string error;
    if (!ParseStartupCommandLine(args, line, error))
        return UsageError(error);
    if (line.rest.size() != 1 || (line.rest[0] != "us" && line.rest[0] != "non-us")) {
        return UsageError("region needs 'us' or 'non-us'");
    }
    const bool nonUs = line.rest[0] == "non-us";

    return RunWithDocument(line, [nonUs](app::AppSession& session, TextUserInterface& ui) {
        app::CPrinterDoc& doc = session.Doc();
        if (session.App().readResult == 0) {
            // The window offers the regional commands only when the values are not read back.
            std::fprintf(stderr,
                         "naloctl: this printer reports its own values, so the region does not "
                         "apply to it\n");
            return kExitFailed;
        }
        app::FrameCommands(doc, ui).Region(nonUs);
        std::printf("region %s\n", nonUs ? "Non-US" : "US");
        for (const std::string& text : app::ListSettingsByCategory(doc, true, true)) {
            std::printf("%s\n", text.c_str());
        }
        return 0;
    });
}

const CommandRegistration reg{Command{
    "region", "region us|non-us [--virtual DIR] [--printer KEY]   switch the default region",
    "Runs the start-up and, when the printer cannot report its values (parallel port, or no\n"
    "printer), stores RegionalSettings as \"US\" or \"Non-US\" and reads the settings again: the\n"
    "values shown become that region's defaults. Prints the values by category.\n"
    "Options: --printer KEY; --yes / --no; --virtual DIR; --state-dir DIR.\n",
    Run, "naloctl region non-us --virtual /tmp/vm --printer 'USB001 - Corvane Q380'"}};

}  // namespace
}  // namespace nalo::cli
