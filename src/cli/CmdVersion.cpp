// naloctl version: the product name and version.
#include <cstdio>

#include "cli/Command.h"
#include "model/Messages.h"

namespace nalo::cli {
namespace {
const CommandRegistration reg{
    Command{"version", "version  print the product name and version (also naloctl --version)", "",
            [](const std::vector<std::string>& args) {
                // args holds only what follows the command word, so any word there is a usage
                // error; the version line goes to standard output and the command exits with
                // kExitDone.
                if (!args.empty())
                    return UsageError("version takes no arguments");
                std::printf("naloctl (Nalo) %s\n", model::msg::kVersionText);
                return kExitDone;
            },
            "naloctl --version"}};
}  // namespace
}  // namespace nalo::cli
