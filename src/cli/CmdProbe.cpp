// naloctl probe: which ports lead to a printer of the supported model.
#include <cstdio>
#include <map>

#include "cli/Command.h"
#include "cli/MachineOptions.h"
#include "cli/PortArgument.h"
#include "exchange/Exchange.h"

namespace nalo::cli {
namespace {

// Whatever is left after the machine options are parsed is a list of ports, and at least one is
// needed.
int Run(const std::vector<std::string>& argsIn) {
    std::vector<std::string> args = argsIn;
    MachineOptions options;
    std::string error;
    if (!ParseOnlyMachineOptions("probe", args, options, error))
        return UsageError(error);
    if (args.empty())
        return UsageError("probe needs at least one port");

    // Every name is checked before anything is opened: a wrong one touches nothing.
    std::vector<std::string> names;
    // Each name is normalised into the form used from here on; the first name that fails stops the
    // command with a usage error.
    for (const auto& given : args) {
        std::string port;
        if (!NormalisePortName(given, port, error))
            return UsageError("probe: " + error);
        names.push_back(port);
    }
    std::string first;
    int status = kExitDone;
    // The session is opened through the first port only; the loop below then checks that the
    // machine has each of the other ports as well.
    auto session = OpenPortSessionOrReport(options, names[0], first, status);
    if (!session)
        return status;
    for (const auto& port : names) {
        if (!CheckMachineHasPort(*session, port, error))
            return Report(kExitUsage, "probe: " + error);
    }
    exchange::TextTable ports, models;
    // Key and value are both the port, so the probe's results come back keyed by port.
    for (const auto& port : names)
        ports[port] = port;  // the port stands for its printer key
    // any is false when no port answered; models may still hold entries, e.g. LPT1 with
    // "Unavailable".
    bool any = exchange::ProbePrinters(ports, models);
    // Copying into a std::map makes the lines come out sorted by port name.
    std::map<std::string, std::string> sorted(models.begin(), models.end());
    for (const auto& [port, model] : sorted)
        std::printf("%s\t%s\n", port.c_str(), model.c_str());
    // The lines are printed before this check, so a failed probe still prints what it found.
    if (!any)
        return Report(kExitNoPrinter, "probe: no printer of a supported model answered");
    return kExitDone;
}

const CommandRegistration reg{
    Command{"probe", "probe PORT...  find the ports with a supported printer",
            "Asks each port (USBnnn or LPTn) whether a printer of the supported model answers and\n"
            "prints one line PORT<TAB>MODEL per port that did (parallel ports cannot answer:\n"
            "\"Unavailable\"). Exit status 2 when no port is listed.\n"
            "Options:\n" +
                std::string(kMachineOptionsHelp),
            Run, "naloctl probe USB001 LPT1 --virtual /tmp/vm"}};

}  // namespace
}  // namespace nalo::cli
