// naloctl printers: the printer discovery and the probe of the start-up, one line per supported
// printer object: key, port, driver, model file, and whether its port answered the probe.
#include <cstdio>

#include "app/SettingsApp.h"
#include "cli/Command.h"
#include "cli/TextUserInterface.h"
#include "exchange/Exchange.h"
#include "model/Messages.h"

namespace nalo::cli {
namespace {

// Only the start-up options are accepted; any leftover word or a --printer choice is a usage
// error, because every printer is listed.
int Run(const std::vector<std::string>& args) {
    StartupCommandLine line;
    std::string error;
    if (!ParseStartupCommandLine(args, line, error))
        return UsageError(error);
    if (!line.rest.empty())
        return UsageError("printers takes no arguments");
    if (line.answers.printer)
        return UsageError("printers lists every printer; --printer does not apply");

    int opened = kExitDone;
    // The empty port name opens the machine without tying the session to one port.
    auto machine = OpenSessionOrReport(line.machine, "", &opened);
    if (!machine)
        return opened;
    TextUserInterface ui(line.answers);
    app::CSettingsApp settingsApp(ui);
    // DiscoverAndProbe fills tables and answeredPorts; false means the start-up stopped, and then
    // nothing is printed.
    const bool probed = settingsApp.DiscoverAndProbe();
    if (probed) {
        const auto& tables = settingsApp.tables;
        // Keys come from SortedPrinterKeys, so the lines come out sorted by printer key.
        for (const std::string& key : app::SortedPrinterKeys(tables.printers)) {
            // Each key is looked up with at(), so the printers, printerDrivers and
            // printerModelFiles tables must all hold it; a missing key throws std::out_of_range.
            const std::string& port = tables.printers.at(key);
            // answeredPorts is keyed by port, so two printers on one port show the same state.
            const bool answered = settingsApp.answeredPorts.count(port) != 0;
            std::printf("%s\t%s\t%s\t%s\t%s\n", key.c_str(), port.c_str(),
                        tables.printerDrivers.at(key).c_str(),
                        tables.printerModelFiles.at(key).c_str(), answered ? "answered" : "silent");
        }
        // An empty list after a successful probe still shows the no-local-printer message and ends
        // with kExitFailed.
        if (tables.printers.empty()) {
            ui.ShowMessage(model::msg::kNoLocalPrinterText, model::msg::kNoLocalPrinterCaption,
                           app::MessageIcon::Error);
        }
    }
    // ExitInstance runs whether or not the probe succeeded, before the exit status is chosen.
    settingsApp.ExitInstance();
    if (!probed)
        return kExitStartupStopped;
    // Exit status is kExitStartupStopped when the probe did not run through, kExitFailed when no
    // printer was found, and 0 otherwise.
    return settingsApp.tables.printers.empty() ? kExitFailed : 0;
}

const CommandRegistration reg{Command{
    "printers",
    "printers [--virtual DIR]     list the supported printers and whether each answered",
    "Runs the printer discovery and the probe of the start-up and prints one line per supported\n"
    "printer object, tab-separated: printer key, port, driver name, model file, and 'answered'\n"
    "or 'silent' (a parallel port cannot answer and counts as answered).\n"
    "Options: --virtual DIR (or NALO_VIRTUAL_DIR) uses a virtual machine; --state-dir DIR.\n",
    Run, "naloctl printers --virtual /tmp/vm"}};

}  // namespace
}  // namespace nalo::cli
