// naloctl defaults: make a printer return to its factory settings.
#include <cstdio>

#include "cli/Command.h"
#include "cli/MachineOptions.h"
#include "exchange/Exchange.h"

namespace nalo::cli {
namespace {

// Works on a copy because the option parser takes the vector by non-const reference; what is left
// in it after parsing must be exactly the port.
int Run(const std::vector<std::string>& argsIn) {
    std::vector<std::string> args = argsIn;
    MachineOptions options;
    std::string error;
    if (!ParseOnlyMachineOptions("defaults", args, options, error))
        return UsageError(error);
    if (args.size() != 1)
        return UsageError("defaults takes exactly one port");
    std::string port;
    int status = kExitDone;
    // The session is opened first and resolves the given port into port; on failure status already
    // holds the exit code to return. It stays in scope until Run returns.
    auto session = OpenPortSessionOrReport(options, args[0], port, status);
    if (!session)
        return status;
    // The bidi library is made ready before the restore command is sent.
    exchange::EnsureBidiLoaded();
    const int result = exchange::RestorePrinterDefaults(port);
    // Every non-zero result is reported as an unreachable printer (kExitNoPrinter), with the raw
    // number in the message.
    if (result != 0) {
        return Report(kExitNoPrinter, "defaults " + port +
                                          ": the command could not be sent (result " +
                                          std::to_string(result) + ")");
    }
    // The printer confirms nothing; say what was done, not that it took effect.
    std::printf("sent the restore-factory-defaults command to %s\n", port.c_str());
    return kExitDone;
}

// Registered while static objects are initialised; the help text ends with the shared
// machine-options help.
const CommandRegistration reg{Command{
    "defaults", "defaults PORT  restore the printer's factory settings",
    "Takes the printer on PORT (USBnnn or LPTn) offline, sends the restore-factory-defaults\n"
    "command and brings it online again. The printer confirms nothing; 'naloctl read PORT'\n"
    "shows the values afterwards.\n"
    "Options:\n" +
        std::string(kMachineOptionsHelp),
    Run, "naloctl defaults USB001 --virtual /tmp/vm"}};

}  // namespace
}  // namespace nalo::cli
