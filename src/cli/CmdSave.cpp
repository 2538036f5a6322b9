// naloctl save: write settings into a command file (*.npa) with offline.npa beside it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "cli/Command.h"
#include "cli/MachineOptions.h"
#include "cli/OutputFiles.h"
#include "exchange/Exchange.h"

namespace nalo::cli {
namespace {

namespace fs = std::filesystem;

// Buffer settings change the printer's memory layout; a command file never carries them (the
// exchange leaves them out when it writes one).
bool IsBufferSetting(const std::string& item) {
    // The name is the text before the first ':' (the whole item when there is none), compared in
    // upper case, so "usb.buffer:64" matches.
    const std::string upper = exchange::UpperAscii(item.substr(0, item.find(':')));
    return upper == "USB.BUFFER" || upper == "PARALLEL.BUFFER";
}

int Run(const std::vector<std::string>& argsIn) {
    std::vector<std::string> args = argsIn;
    MachineOptions options;
    std::string error;
    // Both flags are taken out before the machine options are parsed, so that parse sees only its
    // own options and the positionals.
    const bool yes = TakeFlag(args, "--yes");
    const bool no = TakeFlag(args, "--no");
    if (yes && no)
        return UsageError("save: --yes and --no exclude each other");
    if (!ParseOnlyMachineOptions("save", args, options, error))
        return UsageError(error);
    // args[0] is the file; every later argument is one setting.
    if (args.size() < 2)
        return UsageError("save needs a file and at least one NAME=VALUE");
    std::vector<std::string> items;
    if (!ParseSettingItems({args.begin() + 1, args.end()}, items, error))
        return UsageError("save: " + error);

    OutputFiles out;
    // PlanCommandFile fills commandFile and offlineFile, the second beside the first; a bad file
    // name stops the command before any session is opened.
    if (!PlanCommandFile(args[0], out, error))
        return UsageError("save: " + error);

    // A command file needs no printer, so neither the real machine's state folder.
    options.printerless = true;
    int status = kExitDone;
    auto session = OpenSessionOrReport(options, "", &status);
    if (!session)
        return status;
    // One wrong item stops the save before any file is touched.
    if (!CheckSettingItems(items, error))
        return ReportRefusedItems(error, "nothing was written");
    size_t written = 0;
    std::string leftOut;
    // For example, A:1, USB.BUFFER:64 and B:2 give written 2 and leftOut "USB.BUFFER".
    for (const auto& item : items) {
        if (IsBufferSetting(item))
            leftOut += (leftOut.empty() ? "" : ", ") + item.substr(0, item.find(':'));
        else
            ++written;
    }
    // If every item is a buffer setting, nothing would be written, so the save stops with a usage
    // error.
    if (written == 0) {
        return UsageError("save: a command file never carries buffer settings (" + leftOut +
                          "), so there is nothing to write");
    }
    // MayReplace returns kExitDone when no existing file is in the way or --yes allows replacing
    // it; any other value is the exit status to stop with.
    if (int refused = MayReplace(out, yes, no); refused != kExitDone)
        return refused;

    // The command file and offline.npa are built beside their targets and replace them only
    // when whole: a failure leaves the old files as they were.
    exchange::WriteOutcome outcome;
    // All items are passed, buffer settings included; written and leftOut only report what the
    // command file will hold.
    const int result = exchange::WritePrinterSettings(out.commandFile, items, 1, &outcome);
    if (result != 0) {
        // An OS error number in fileError explains the failure; otherwise -1 means the command
        // file could not be opened, and any other result means offline.npa could not be written.
        const std::string why =
            outcome.fileError != 0
                ? std::string(std::strerror(outcome.fileError)) + "; the old files are unchanged"
                : (result == -1 ? "the file cannot be opened" : "offline.npa cannot be written");
        return Report(kExitCannotCreate, "save: cannot write " + out.commandFile + ": " + why +
                                             " (result " + std::to_string(result) + ")");
    }
    // For example, "wrote /tmp/settings.npa (2 settings) and /tmp/offline.npa".
    std::printf("wrote %s (%zu setting%s) and %s\n", out.commandFile.c_str(), written,
                written == 1 ? "" : "s", out.offlineFile.c_str());
    if (!leftOut.empty())
        std::printf("left out (buffer settings are never written into a command file): %s\n",
                    leftOut.c_str());
    return kExitDone;
}

const CommandRegistration reg{Command{
    "save", "save FILE.npa NAME=VALUE...  write settings into a command file",
    "Writes one write command per setting (NAME=VALUE or NAME:VALUE) into FILE.npa, followed by\n"
    "the online packet, and the offline packet into offline.npa beside it; buffer settings are\n"
    "left out (and named). Every setting is checked against the model file first; nothing is\n"
    "written when one is wrong. An existing FILE.npa or offline.npa is replaced only with\n"
    "--yes; FILE may not itself be named offline.npa. Nothing is sent to a printer.\n"
    "Options:\n"
    "  --yes             replace existing files\n"
    "  --no              keep existing files (exit status 73); with neither, an existing\n"
    "                    file stops the save with exit status 3\n" +
        std::string(kMachineOptionsHelp),
    Run, "naloctl save /tmp/settings.npa SETUP.ENERGYCONSERVE=ON QUALITY.TONERDARKNESS=5"}};

}  // namespace
}  // namespace nalo::cli
