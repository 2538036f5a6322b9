// naloctl compose: the write command a model file's templates give for items NAME:VALUE.
#include <cstdio>

#include "cli/Command.h"
#include "cli/MachineOptions.h"
#include "exchange/Templates.h"
#include "model/IniFile.h"

namespace nalo::cli {
namespace {

// Why an item has no command, in the model author's terms.
std::string NoCommandReason(const exchange::TemplateState& state, const std::string& item,
                            bool textOrNumeric) {
    std::string name = item.substr(0, item.find(':'));
    std::string value = item.find(':') == std::string::npos ? "" : item.substr(item.find(':') + 1);
    if (state.readTemplates.count(name) == 0) {
        if (state.valueNames.count(name) == 0)
            return "the model has no setting " + name;
        return name + " has no identifier in [NPA READ SETTING]";
    }
    if (state.IsTextSetting(name)) {
        return "a text longer than 245 bytes cannot be written";
    }
    if (textOrNumeric)
        return name + " has no stored command";
    return "'" + value + "' is not a value text of " + name;
}

int Run(const std::vector<std::string>& args) {
    std::string model;
    std::vector<std::string> items;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--model") {
            if (i + 1 >= args.size())
                return UsageError("compose: --model needs a file");
            model = args[++i];
        } else if (a.rfind("--model=", 0) == 0) {
            model = a.substr(8);
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            return UsageError("compose: unknown option '" + a + "'");
        } else {
            items.push_back(a);
        }
    }
    if (model.empty())
        return UsageError("compose needs --model FILE");
    if (items.empty())
        return UsageError("compose needs at least one item NAME:VALUE");
    if (!model::IniFile::Open(model)->Exists()) {
        return Report(kExitBadData, "cannot read the model file " + model);
    }
    // The command-line tool has its own template state: the items are composed in order on it,
    // as a write composes a list (a number item leaves its bytes in the stored command).
    exchange::TemplateState state;
    exchange::LoadTemplateSections(state, model);
    int status = 0;
    for (const auto& given : items) {
        // The same check every command that sends or writes items makes; its message starts with
        // the item as NAME=VALUE (as long as the item given) and ": ".
        std::string refused;
        if (given.find(':') != std::string::npos && given.find(':') > 0 &&
            !CheckSettingItems(state, model, {given}, refused)) {
            std::fprintf(stderr, "naloctl: no command for %s: %s\n", given.c_str(),
                         refused.substr(given.size() + 2).c_str());
            status = kExitFailed;
            continue;
        }
        std::string item = exchange::UpperAscii(given);
        bool textOrNumeric = false;
        auto cmd = exchange::ComposeWriteCommand(state, item, &textOrNumeric);
        if (!cmd) {
            std::fprintf(stderr, "naloctl: no command for %s: %s\n", given.c_str(),
                         NoCommandReason(state, item, textOrNumeric).c_str());
            status = kExitFailed;
            continue;
        }
        std::printf("%s\n", exchange::FormatHex(cmd->data(), cmd->size()).c_str());
    }
    return status;
}

const CommandRegistration reg{Command{
    "compose", "compose --model FILE ITEM...  print the write command of each item NAME:VALUE",
    "For each item NAME:VALUE (any letter case; upper-cased as the settings document passes it)\n"
    "prints the NPA write command that the model file's templates compose, as upper-case hex\n"
    "without separators, one line per item. An item without a command is reported on standard\n"
    "error and makes the exit status 1; the other items are still printed. Items are checked\n"
    "as 'apply' and 'save' check them (range, text length, control characters).\n"
    "Options:\n"
    "  --model FILE      the model description file (required)\n",
    Run, "naloctl compose --model cfg/corvane_q380.ini QUALITY.TONERDARKNESS:5"}};

}  // namespace
}  // namespace nalo::cli
