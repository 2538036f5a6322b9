// naloctl: the command-line front end over the same model, exchange and link as the GUI.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "link/Slc.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxPlatform.h"
#include "cli/MachineOptions.h"
#include "sim/HostedVirtualMachine.h"

namespace nalo::cli {

std::vector<Command>& Commands() {
    static std::vector<Command> table;
    return table;
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "naloctl: %s\n(run 'naloctl --help' for usage)\n", message.c_str());
    return 64;
}

namespace {

void PrintHelp() {
    std::printf(
        "naloctl - read and change the menu settings of a Corvane laser printer, and write\n"
        "command files (*.npa), from the command line.\n\n"
        "Usage: naloctl COMMAND [ARGS] [OPTIONS]   (options come after the command word)\n\n"
        "Commands:\n");
    auto cmds = Commands();
    std::sort(cmds.begin(), cmds.end(),
              [](const Command& a, const Command& b) { return a.name < b.name; });
    for (const auto& c : cmds)
        std::printf("  %s\n", c.synopsis.c_str());
    std::printf("\n'naloctl COMMAND --help' describes one command.\n");
}

}  // namespace
}  // namespace nalo::cli

int main(int argc, char** argv) {
    using namespace nalo::cli;
    // The real machine's backends, unless a command's options choose another machine.
    nalo::platform::PlatformScope platform(nalo::platform::linuxbackend::DefaultPlatform());
    std::vector<std::string> args(argv + 1, argv + argc);
    // --virtual DIR opens the folder as a virtual machine hosted in this process.
    SetMachineOpener(nalo::sim::OpenHostedVirtualMachine);
    if (args.empty())
        return UsageError("no command given");
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        if (args.size() > 1 && args[0] == "help") {
            args = {args[1], "--help"};
        } else {
            PrintHelp();
            return 0;
        }
    }
    for (const auto& c : Commands()) {
        if (c.name != args[0])
            continue;
        std::vector<std::string> rest(args.begin() + 1, args.end());
        if (std::find(rest.begin(), rest.end(), "--help") != rest.end()) {
            std::printf("Usage: naloctl %s\n%s", c.synopsis.c_str(), c.help.c_str());
            return 0;
        }
        const int status = c.run(rest);
        const std::string holder = nalo::link::SlcBusyHolder();
        if (status != 0 && !holder.empty()) {
            // EX_TEMPFAIL: nothing was wrong with the request; the machine was in use.
            std::fprintf(stderr, "naloctl: %s: the machine is busy: %s has it; try again later\n",
                         args[0].c_str(), holder.c_str());
            return 75;
        }
        return status;
    }
    return UsageError("unknown command '" + args[0] + "'");
}
