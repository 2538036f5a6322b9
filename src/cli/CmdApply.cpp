// naloctl apply: write changed settings to a printer (offline, one command per item, online).
#include <cstdio>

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
    const std::string port = args[0];
    std::vector<std::string> items;
    if (!ParseSettingItems({args.begin() + 1, args.end()}, items, error))
        return UsageError("apply: " + error);

    auto session = OpenSessionOrReport(options, port);
    if (!session)
        return 1;
    if (!CheckSettingItems(items, error))
        return UsageError("apply: " + error);
    exchange::WriteOutcome outcome;
    int result = exchange::WritePrinterSettings(port, items, 0, &outcome);
    std::printf("%d\n", result);
    if (result == 0)
        return 0;
    if (result == exchange::kWriteItemsNotSent || result == exchange::kWriteMayBeOffline) {
        for (const exchange::WriteOutcome::Item& item : outcome.items) {
            const bool sent = item.state == exchange::WriteOutcome::ItemState::Sent;
            std::fprintf(stderr, "naloctl: apply %s: %s %s\n", port.c_str(), item.item.c_str(),
                         sent ? "sent" : "NOT sent");
        }
        std::fprintf(stderr, "naloctl: apply %s: %s (result %d)\n", port.c_str(),
                     outcome.mayBeOffline ? "the printer may still be offline"
                                          : "not every setting was sent; the printer is online",
                     result);
        return 2;
    }
    std::fprintf(stderr, "naloctl: apply %s: %s (result %d)\n", port.c_str(),
                 result == -1 ? "the port cannot be opened"
                              : "the printer cannot be taken offline or a setting has no command",
                 result);
    return 2;
}

const CommandRegistration reg{Command{
    "apply", "apply PORT NAME=VALUE...       write settings to a printer",
    "Takes the printer on PORT offline, sends one write command per setting (NAME=VALUE or\n"
    "NAME:VALUE), brings it online again and prints the result code (0 success, -1 port,\n"
    "-3 offline refused or no command). Settings are checked against the model file first;\n"
    "nothing is sent when one is wrong. Exit status 0 only for result 0.\n"
    "Also takes --virtual DIR, --model FILE, --state-dir DIR.\n",
    Run}};

}  // namespace
}  // namespace nalo::cli
