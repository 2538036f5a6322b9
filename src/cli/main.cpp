// naloctl: the command-line front end over the same model, exchange and link as the GUI.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/MachineOptions.h"
#include "cli/WaitProgressLine.h"
#include "exchange/Exchange.h"
#include "link/Slc.h"
#include "model/Messages.h"
#include "platform/AtomicFile.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxPlatform.h"
#include "sim/HostedVirtualMachine.h"

namespace nalo::cli {

namespace {

volatile sig_atomic_t caughtSignal = 0;

void WriteToStderr(const char* text) {
    ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

// The first SIGINT, SIGTERM or SIGHUP while a printer is offline asks the write to stop and bring
// the printer back online (bounded by the link's time-outs); a second one quits at once.
// Outside that window there is nothing to undo and the program quits at once.
void OnTerminatingSignal(int signal) {
    if (caughtSignal != 0 || !nalo::exchange::InOfflineWindow()) {
        if (caughtSignal != 0)
            WriteToStderr("naloctl: quitting at once; the printer may still be offline\n");
        ::_exit(128 + signal);
    }
    caughtSignal = signal;
    nalo::exchange::RequestStop();
    WriteToStderr(
        "naloctl: interrupted; bringing the printer back online first (interrupt "
        "again to quit at once)\n");
}

void InstallSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = OnTerminatingSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

}  // namespace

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
    ShowWaitsOnTerminal();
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
    InstallSignalHandlers();
    // For the kill tests: the process stops itself just before that file replaces the old one.
    if (const char* stopAt = std::getenv("NALO_TEST_STOP_BEFORE_COMMIT"))
        nalo::platform::StopBeforeCommitOf(stopAt);
    const int status = c->run(rest);
    const std::string recovered = nalo::exchange::TakeRecoveryNotice();
    if (!recovered.empty())
        std::fprintf(stderr, "naloctl: %s\n", recovered.c_str());
    if (caughtSignal != 0) {
        std::fprintf(stderr, "naloctl: interrupted; the operation was cut short\n");
        return 128 + caughtSignal;
    }
    const std::string holder = nalo::link::SlcBusyHolder();
    if (status != kExitDone && !holder.empty()) {
        // Nothing was wrong with the request: another process had the machine all along.
        std::fprintf(stderr, "naloctl: %s: the machine is busy: %s has it; try again later\n",
                     args[0].c_str(), holder.c_str());
        return kExitBusy;
    }
    return status;
}
