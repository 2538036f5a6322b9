// naloctl show: the start-up through the first settings read, then the printer's values grouped
// by the model's categories.
#include <cstdio>

#include "app/AppSession.h"
#include "app/CategorySettings.h"
#include "app/forms/FormListing.h"
#include "cli/Command.h"
#include "cli/TextUserInterface.h"
#include "model/StringTable.h"

namespace nalo::cli {
namespace {

// String-table ids of the settings status shown after the printer key; which one is loaded depends
// only on whether the first settings read returned 0.
constexpr int kVerifiedStatusId = 61439;
constexpr int kNotVerifiedStatusId = 61263;

int Run(const std::vector<std::string>& args) {
    StartupCommandLine line;
    std::string error;
    if (!ParseStartupCommandLine(args, line, error))
        return UsageError(error);
    if (!line.rest.empty())
        return UsageError("show takes no arguments");
    return RunWithDocument(line, [](app::AppSession& session, TextUserInterface&) {
        app::CSettingsApp& settingsApp = session.App();
        std::printf("%s\t%s\n", settingsApp.selectedPrinter.c_str(),
                    model::LoadString(settingsApp.readResult == 0 ? kVerifiedStatusId
                                                                  : kNotVerifiedStatusId)
                        .c_str());
        // Both port categories start allowed; AllowedPortCategories decides from the read result
        // and the port name which flags stay set, and the listing is built with that outcome.
        bool parallel = true;
        bool usb = true;
        app::AllowedPortCategories(settingsApp.readResult, settingsApp.portName, parallel, usb);
        // Each returned string is printed as one line, headings and setting lines alike, in the
        // order the listing gives them.
        for (const std::string& text : app::forms::ListFormSettings(session.Doc(), parallel, usb)) {
            std::printf("%s\n", text.c_str());
        }
        // Exits 0 whatever the read result; an unverified read shows only in the status text of
        // the first line.
        return 0;
    });
}

const CommandRegistration reg{Command{
    "show", "show [--virtual DIR] [--printer KEY]   show the printer's settings by category",
    "Runs the start-up (discovery, probe, choice of the printer, first settings read) and prints\n"
    "the printer key and the settings status, then one heading per category of the model and\n"
    "one line per setting its form shows: caption, NAME=VALUE, the display text of listed values\n"
    "and, where the form would not let the setting be changed, the reason in brackets.\n"
    "Options: --printer KEY chooses among several printers; --yes / --no answer the no-printer\n"
    "question when standard input is not a terminal; --virtual DIR; --state-dir DIR.\n",
    Run, "naloctl show --virtual /tmp/vm --printer 'USB001 - Corvane Q380'"}};

}  // namespace
}  // namespace nalo::cli
