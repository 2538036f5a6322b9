// naloctl defaults: make a printer return to its factory settings.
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
    if (!ParseOnlyMachineOptions("defaults", args, options, error))
        return UsageError(error);
    if (args.size() != 1)
        return UsageError("defaults takes exactly one port");
    const std::string& port = args[0];

    auto session = OpenSessionOrReport(options, port);
    if (!session)
        return 1;
    exchange::EnsureBidiLoaded();
    int result = exchange::RestorePrinterDefaults(port);
    std::printf("%d\n", result);
    return 0;
}

const CommandRegistration reg{Command{
    "defaults", "defaults PORT                   restore the printer's factory settings",
    "Takes the printer on PORT offline, sends the restore-factory-defaults command and brings it\n"
    "online again. The printer reports nothing back; the result is always 0.\n"
    "Also takes --virtual DIR, --model FILE, --state-dir DIR.\n",
    Run}};

}  // namespace
}  // namespace nalo::cli
