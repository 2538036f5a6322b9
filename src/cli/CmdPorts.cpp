// naloctl ports: the host interfaces a printer reports.
#include <cstdio>

#include "cli/Command.h"
#include "cli/MachineOptions.h"
#include "exchange/Exchange.h"

namespace nalo::cli {
namespace {

// The parse works on a copy so it can remove the machine options it consumes; what remains must be
// exactly one port.
int Run(const std::vector<std::string>& argsIn) {
    std::vector<std::string> args = argsIn;
    MachineOptions options;
    std::string error;
    if (!ParseOnlyMachineOptions("ports", args, options, error))
        return UsageError(error);
    if (args.size() != 1)
        return UsageError("ports takes exactly one port");
    std::string port;
    int status = kExitDone;
    // On success, port receives the port name the session was opened for, and that name is used
    // from here on instead of args[0]; on failure, status already holds the exit code to return.
    auto session = OpenPortSessionOrReport(options, args[0], port, status);
    if (!session)
        return status;
    exchange::EnsureBidiLoaded();
    // The buffer is zeroed and its size is passed to the query, so answer is always a terminated
    // string of at most 63 characters.
    char text[64] = {};
    exchange::QueryPrinterPorts(port, text, sizeof text);
    const std::string answer = text;
    // "Ports:" alone is what the query leaves when no answer came.
    if (answer.size() <= std::string("Ports:").size()) {
        return Report(kExitNoPrinter, "ports " + port +
                                          ": the printer did not say which interfaces it has "
                                          "(a parallel port cannot answer)");
    }
    // A real answer is printed exactly as the printer gave it, e.g. "Ports:USB,NET".
    std::printf("%s\n", answer.c_str());
    return kExitDone;
}

const CommandRegistration reg{
    Command{"ports", "ports PORT  list the printer's host interfaces",
            "Asks the printer on PORT (USBnnn) which interfaces it has and prints\n"
            "Ports:NAME,NAME,...; exit status 2 when it does not answer.\n"
            "Options:\n" +
                std::string(kMachineOptionsHelp),
            Run, "naloctl ports USB001 --virtual /tmp/vm"}};

}  // namespace
}  // namespace nalo::cli
