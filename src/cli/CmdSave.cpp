// naloctl save: write settings into a command file (*.npa) with offline.npa beside it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "cli/Command.h"
#include "cli/MachineOptions.h"
#include "exchange/Exchange.h"

namespace nalo::cli {
namespace {

int Run(const std::vector<std::string>& argsIn) {
    std::vector<std::string> args = argsIn;
    MachineOptions options;
    std::string error;
    if (!ParseOnlyMachineOptions("save", args, options, error))
        return UsageError(error);
    if (args.size() < 2)
        return UsageError("save needs a file and at least one NAME=VALUE");
    std::vector<std::string> items;
    if (!ParseSettingItems({args.begin() + 1, args.end()}, items, error))
        return UsageError("save: " + error);

    // The link tells a file from a printer port by the name's first characters and derives
    // offline.npa from the directory part, so the path must be absolute.
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(args[0], ec);
    if (ec || args[0].empty())
        return UsageError("save: cannot use the file name '" + args[0] + "'");
    if (std::filesystem::is_directory(path, ec))
        return UsageError("save: '" + args[0] + "' is a folder");
    const std::string file = path.lexically_normal().string();

    auto session = OpenSessionOrReport(options, "");
    if (!session)
        return 1;
    if (!CheckSettingItems(items, error))
        return UsageError("save: " + error);
    // The command file is built beside FILE and replaces it only when whole.
    exchange::WriteOutcome outcome;
    int result = exchange::WritePrinterSettings(file, items, 1, &outcome);
    std::printf("%d\n", result);
    if (result == 0)
        return 0;
    if (outcome.fileError != 0) {
        std::fprintf(stderr,
                     "naloctl: save %s: not saved, the old file is unchanged: %s (result %d)\n",
                     file.c_str(), std::strerror(outcome.fileError), result);
        return 2;
    }
    std::fprintf(stderr, "naloctl: save %s: %s (result %d)\n", file.c_str(),
                 result == -1 ? "the file cannot be opened"
                              : "offline.npa cannot be written or a setting has no command",
                 result);
    return 2;
}

const CommandRegistration reg{Command{
    "save", "save FILE.npa NAME=VALUE...     write settings into a command file",
    "Writes one command per setting (NAME=VALUE or NAME:VALUE) into FILE.npa (emptied first)\n"
    "followed by the online packet, and the offline packet into offline.npa beside it; buffer\n"
    "settings are left out. Prints the result code; exit status 0 only for result 0.\n"
    "Also takes --virtual DIR, --model FILE, --state-dir DIR.\n",
    Run}};

}  // namespace
}  // namespace nalo::cli
