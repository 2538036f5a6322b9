// naloctl's command table. Each command lives in its own file and registers itself with a
// static CommandRegistration, so adding a command never touches the dispatcher.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace nalo::cli {

struct Command {
    std::string name;      // command word ("compose", "virtual create" is "virtual")
    std::string synopsis;  // one usage line shown by --help
    std::string help;      // further lines for "naloctl help NAME" / "NAME --help"
    // args: everything after the command word. Returns the process exit status.
    std::function<int(const std::vector<std::string>& args)> run;
};

std::vector<Command>& Commands();

struct CommandRegistration {
    explicit CommandRegistration(Command c) { Commands().push_back(std::move(c)); }
};

// Exit status and message for wrong arguments: "naloctl: MESSAGE" and a hint, on stderr.
int UsageError(const std::string& message);

}  // namespace nalo::cli
