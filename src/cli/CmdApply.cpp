// naloctl apply: write changed settings to a printer (offline, one command per item, online).
#include <cstdio>
#include <cstring>

#include "cli/Command.h"
#include "cli/MachineOptions.h"
#include "exchange/Exchange.h"

namespace nalo::cli {
namespace {

int Run(const std::vector<std::string>& argsIn) {
    std::vector<std::string> args = argsIn;
    MachineOptions options;
    std::string error;
    if (!ParseOnlyMachineOptions("apply", args, options, error))
        return UsageError(error);
    if (args.size() < 2)
        return UsageError("apply needs a port and at least one NAME=VALUE");
    std::vector<std::string> items;
    if (!ParseSettingItems({args.begin() + 1, args.end()}, items, error))
        return UsageError("apply: " + error);

    std::string port;
    int status = kExitDone;
    auto session = OpenPortSessionOrReport(options, args[0], port, status);
    if (!session)
        return status;
    // Every item is checked before the printer is taken offline: one bad item sends nothing.
    if (!CheckSettingItems(items, error))
        return ReportRefusedItems(error, "nothing was sent");
    const size_t count = items.size();
    exchange::WriteOutcome outcome;
    const int result = exchange::WritePrinterSettings(port, items, 0, &outcome);
    if (result == 0) {
        std::printf("applied %zu setting%s to %s\n", count, count == 1 ? "" : "s", port.c_str());
        return kExitDone;
    }
    if (result == exchange::kWriteNotDelivered) {
        return Report(kExitFailed,
                      "apply " + port +
                          ": the port refused the settings: " + std::strerror(outcome.fileError) +
                          "; they may not have reached the printer, which may be offline");
    }
    if (result == exchange::kWriteItemsNotSent || result == exchange::kWriteMayBeOffline) {
        // Which settings the printer took, so the administrator knows what to send again.
        std::string sent, notSent;
        for (const exchange::WriteOutcome::Item& item : outcome.items) {
            if (item.state == exchange::WriteOutcome::ItemState::Skipped)
                continue;
            std::string& list =
                item.state == exchange::WriteOutcome::ItemState::Sent ? sent : notSent;
            list += (list.empty() ? "" : ", ") + item.item;
        }
        return Report(
            kExitNoPrinter,
            "apply " + port + ": sent: " + (sent.empty() ? "none" : sent) +
                "; NOT sent: " + (notSent.empty() ? "none" : notSent) +
                (outcome.mayBeOffline ? "; the printer did not come back online and may still be "
                                        "offline"
                                      : "; the printer is online") +
                " (result " + std::to_string(result) + ")");
    }
    // Every item was checked against the model above, so a failure here comes before the first
    // write: the port did not open, or the printer would not go offline. Either way nothing was
    // sent.
    return Report(kExitNoPrinter, "apply " + port + ": " +
                                      (result == -1 ? "the port cannot be opened"
                                                    : "the printer could not be taken offline") +
                                      "; nothing was sent (result " + std::to_string(result) + ")");
}

const CommandRegistration reg{Command{
    "apply", "apply PORT NAME=VALUE...  write settings to a printer",
    "Takes the printer on PORT (USBnnn or LPTn) offline, sends one write command per setting\n"
    "(NAME=VALUE or NAME:VALUE), and brings it online again. Every setting is checked against\n"
    "the model file first (name, listed value, number range, text length, no control\n"
    "characters); nothing is sent when one is wrong.\n"
    "Options:\n"
    "" + std::string(kMachineOptionsHelp),
    Run, "naloctl apply USB001 QUALITY.TONERDARKNESS=5 SETUP.ENERGYCONSERVE=ON --virtual /tmp/vm"}};

}  // namespace
}  // namespace nalo::cli
