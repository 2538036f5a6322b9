// naloctl's command table. Each command lives in its own file and registers itself with a
// static CommandRegistration, so adding a command never touches the dispatcher.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/ExitCodes.h"

namespace nalo::cli {

struct Command {
    std::string name;  // command word ("compose", "virtual create" is "virtual")
    // The usage, then two or more blanks, then a one-line description:
    // "apply PORT NAME=VALUE...   write settings to a printer".
    std::string synopsis;
    std::string help;  // further lines for "naloctl help NAME" / "NAME --help", options included
    // args: everything after the command word. Returns the process exit status.
    std::function<int(const std::vector<std::string>& args)> run;
    std::string example = {};  // command lines that can be pasted, one per line
};

std::vector<Command>& Commands();

struct CommandRegistration {
    explicit CommandRegistration(Command c) { Commands().push_back(std::move(c)); }
};

// The usage part and the description part of a synopsis.
std::string SynopsisUsage(const std::string& synopsis);
std::string SynopsisDescription(const std::string& synopsis);

// The full help of one command: usage, description, options, example, exit statuses.
std::string CommandHelp(const Command& c);

// True when args ask for the command's help (-h or --help).
bool AsksForHelp(const std::vector<std::string>& args);

// The help lines of the machine options most printer commands take.
inline constexpr const char* kMachineOptionsHelp =
    "  --virtual DIR     use the virtual machine in DIR (or NALO_VIRTUAL_DIR)\n"
    "  --model FILE      the model file (default: the printer's)\n"
    "  --model-dir DIR   the model files' folder (or NALO_MODEL_DIR)\n"
    "  --state-dir DIR   the real machine's state folder (or NALO_STATE_DIR)\n";

// Exit status and message for wrong arguments: "naloctl: MESSAGE" and a hint, on stderr.
int UsageError(const std::string& message);

}  // namespace nalo::cli
