// naloctl probe: which ports lead to a printer of the supported model.
#include <cstdio>
#include <map>

#include "cli/Command.h"
#include "cli/MachineOptions.h"
#include "exchange/Exchange.h"

namespace nalo::cli {
namespace {

int Run(const std::vector<std::string>& argsIn) {
    std::vector<std::string> args = argsIn;
    MachineOptions options;
    std::string error;
    if (!ParseOnlyMachineOptions("probe", args, options, error))
        return UsageError(error);
    if (args.empty())
        return UsageError("probe needs at least one port");

    auto session = OpenSessionOrReport(options, args[0]);
    if (!session)
        return 1;
    exchange::TextTable ports, models;
    for (const auto& port : args)
        ports[port] = port;  // the port stands for its printer key
    bool any = exchange::ProbePrinters(ports, models);
    std::map<std::string, std::string> sorted(models.begin(), models.end());
    for (const auto& [port, model] : sorted)
        std::printf("%s\t%s\n", port.c_str(), model.c_str());
    return any ? 0 : 1;
}

const CommandRegistration reg{
    Command{"probe", "probe PORT...                   find the ports with a supported printer",
            "Asks each port whether a printer of the supported model answers and prints one line\n"
            "PORT<TAB>MODEL per port that did (parallel ports cannot answer: \"Unavailable\").\n"
            "Exit status 1 when no port is listed. Also takes --virtual DIR, --model FILE,\n"
            "--state-dir DIR.\n",
            Run}};

}  // namespace
}  // namespace nalo::cli
