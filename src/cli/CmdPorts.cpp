// naloctl ports: the host interfaces a printer reports.
#include <cstdio>

#include "cli/Command.h"
#include "cli/MachineOptions.h"
#include "exchange/Exchange.h"

namespace nalo::cli {
namespace {

int Run(const std::vector<std::string>& argsIn) {
    std::vector<std::string> args = argsIn;
    MachineOptions options;
    std::string error;
    if (!ParseOnlyMachineOptions("ports", args, options, error))
        return UsageError(error);
    if (args.size() != 1)
        return UsageError("ports takes exactly one port");
    const std::string& port = args[0];

    auto session = OpenSessionOrReport(options, port);
    if (!session)
        return 1;
    exchange::EnsureBidiLoaded();
    char text[64];
    exchange::QueryPrinterPorts(port, text, sizeof text);
    std::printf("%s\n", text);
    return 0;
}

const CommandRegistration reg{Command{
    "ports", "ports PORT                      list the printer's host interfaces",
    "Asks the printer on PORT which interfaces it has and prints Ports:NAME,NAME,... (only\n"
    "\"Ports:\" when it does not answer). Also takes --virtual DIR, --model FILE,\n"
    "--state-dir DIR.\n",
    Run}};

}  // namespace
}  // namespace nalo::cli
