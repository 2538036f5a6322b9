// naloctl: the command-line front end over the same model, exchange and link as the GUI.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/MachineOptions.h"
#include "model/Messages.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxPlatform.h"
#include "sim/HostedVirtualMachine.h"

namespace nalo::cli {

std::vector<Command>& Commands() {
    static std::vector<Command> table;
    return table;
}

namespace {

const Command* FindCommand(const std::string& name) {
    for (const auto& c : Commands()) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

void PrintHelp() {
    std::printf(
        "naloctl - read and change the menu settings of a Corvane laser printer, and write\n"
        "command files (*.npa), from the command line.\n\n"
        "Usage: naloctl COMMAND [ARGS] [OPTIONS]   (options come after the command word)\n"
        "       naloctl help COMMAND | COMMAND --help    usage, options and an example\n"
        "       naloctl --version\n\n"
        "Commands:\n");
    auto cmds = Commands();
    std::sort(cmds.begin(), cmds.end(),
              [](const Command& a, const Command& b) { return a.name < b.name; });
    size_t width = 0;
    for (const auto& c : cmds)
        width = std::max(width, c.name.size());
    for (const auto& c : cmds) {
        std::printf("  %-*s  %s\n", static_cast<int>(width), c.name.c_str(),
                    SynopsisDescription(c.synopsis).c_str());
    }
    std::printf(
        "\nPorts are USBnnn or LPTn (any letter case). Printer commands take --virtual DIR (or\n"
        "NALO_VIRTUAL_DIR) for a virtual machine, --model-dir DIR (or NALO_MODEL_DIR) for the\n"
        "model files, and --state-dir DIR (or NALO_STATE_DIR) for the real machine's state.\n"
        "\nExit status (every command):\n%s",
        ExitStatusTable().c_str());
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
    if (args[0] == "--version" || args[0] == "-V") {
        std::printf("naloctl (Nalo) %s\n", nalo::model::msg::kVersionText);
        return kExitDone;
    }
    if (args[0] == "--help" || args[0] == "-h" || (args[0] == "help" && args.size() == 1)) {
        PrintHelp();
        return kExitDone;
    }
    if (args[0] == "help") {
        const Command* c = FindCommand(args[1]);
        if (c == nullptr || args.size() > 2)
            return UsageError(c == nullptr ? "no command '" + args[1] + "'"
                                           : "help takes one command");
        std::printf("%s", CommandHelp(*c).c_str());
        return kExitDone;
    }
    const Command* c = FindCommand(args[0]);
    if (c == nullptr)
        return UsageError("unknown command '" + args[0] + "'");
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (AsksForHelp(rest)) {
        std::printf("%s", CommandHelp(*c).c_str());
        return kExitDone;
    }
    return c->run(rest);
}
