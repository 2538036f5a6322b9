// naloctl's shared machine options: parsing, opening the session that installs the virtual or
// real machine for one command, and the check of setting items against the model's templates.
#include "cli/MachineOptions.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "exchange/Templates.h"

namespace nalo::cli {

bool TakeOption(std::vector<std::string>& args, const std::string& name, std::string& value,
                std::string& error) {
    bool seen = false;
    for (size_t i = 0; i < args.size();) {
        const std::string& a = args[i];
        std::optional<std::string> v;
        size_t count = 0;
        if (a == name) {
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return false;
            }
            v = args[i + 1];
            count = 2;
        } else if (a.compare(0, name.size() + 1, name + "=") == 0) {
            v = a.substr(name.size() + 1);
            count = 1;
        }
        if (!v) {
            ++i;
            continue;
        }
        if (seen) {
            error = name + " is given twice";
            return false;
        }
        if (v->empty()) {
            error = name + " needs a value";
            return false;
        }
        seen = true;
        value = *v;
        args.erase(args.begin() + static_cast<long>(i),
                   args.begin() + static_cast<long>(i + count));
    }
    return true;
}

bool TakeFlag(std::vector<std::string>& args, const std::string& name) {
    bool found = false;
    for (size_t i = 0; i < args.size();) {
        if (args[i] == name) {
            args.erase(args.begin() + static_cast<long>(i));
            found = true;
        } else {
            ++i;
        }
    }
    return found;
}

std::string FirstUnknownOption(const std::vector<std::string>& args) {
    for (const auto& a : args)
        if (a.size() > 1 && a[0] == '-')
            return a;
    return "";
}

bool ParseOnlyMachineOptions(const std::string& command, std::vector<std::string>& args,
                             MachineOptions& out, std::string& error) {
    if (!ParseMachineOptions(args, out, error))
        return false;
    if (std::string opt = FirstUnknownOption(args); !opt.empty()) {
        error = command + ": unknown option '" + opt + "'";
        return false;
    }
    return true;
}

bool ParseMachineOptions(std::vector<std::string>& args, MachineOptions& out, std::string& error) {
    if (!TakeOption(args, "--virtual", out.virtualDir, error))
        return false;
    if (!TakeOption(args, "--model", out.modelFile, error))
        return false;
    if (!TakeOption(args, "--model-dir", out.modelDir, error))
        return false;
    if (!TakeOption(args, "--state-dir", out.stateDir, error))
        return false;
    if (out.virtualDir.empty()) {
        const char* env = std::getenv("NALO_VIRTUAL_DIR");
        if (env && *env)
            out.virtualDir = env;
    }
    if (!out.virtualDir.empty() && !out.stateDir.empty()) {
        error =
            "--state-dir applies to the real machine; a virtual machine keeps its state in "
            "its own folder";
        return false;
    }
    return true;
}

bool ParseSettingItems(const std::vector<std::string>& args, std::vector<std::string>& items,
                       std::string& error) {
    items.clear();
    for (const auto& a : args) {
        size_t eq = a.find('='), colon = a.find(':');
        size_t sep =
            eq != std::string::npos && (colon == std::string::npos || eq < colon) ? eq : colon;
        if (sep == std::string::npos) {
            error = "'" + a + "' is not NAME=VALUE";
            return false;
        }
        if (sep == 0) {
            error = "'" + a + "' has no setting name";
            return false;
        }
        items.push_back(a.substr(0, sep) + ":" + a.substr(sep + 1));
    }
    return true;
}

bool CheckSettingItems(const std::vector<std::string>& items, std::string& error) {
    exchange::EnsureTemplatesLoaded();
    const exchange::TemplateState& t = exchange::Templates();
    for (const auto& item : items) {
        std::string upper = exchange::UpperAscii(item);
        size_t colon = upper.find(':');
        std::string name = upper.substr(0, colon);
        std::string value = upper.substr(colon + 1);
        std::string shown = item.substr(0, colon);
        // A value with a command of its own (a listed value, or a fixed value of a number
        // setting such as AUTO) is sent as it stands.
        if (t.writeCommands.count(upper))
            continue;
        if (t.IsTextSetting(name) || t.IsNumericSetting(name)) {
            if (!t.writeCommands.count(name)) {
                error = "the model file has no write command for " + shown;
                return false;
            }
            if (t.IsNumericSetting(name) && !t.IsTextSetting(name)) {
                size_t start = !value.empty() && (value[0] == '+' || value[0] == '-') ? 1 : 0;
                bool number = value.size() > start &&
                              value.find_first_not_of("0123456789", start) == std::string::npos;
                if (!number) {
                    error = shown + " takes a whole number, not '" + item.substr(colon + 1) + "'";
                    return false;
                }
            }
            continue;
        }
        auto names = t.valueNames.find(name);
        if (names == t.valueNames.end()) {
            error = "the model file has no setting " + shown;
            return false;
        }
        if (!t.writeCommands.count(upper)) {
            std::string choices;
            for (const auto& [hex, text] : names->second) {
                (void)hex;
                if (!t.writeCommands.count(name + ":" + text))
                    continue;
                if (!choices.empty())
                    choices += ", ";
                choices += text;
            }
            error = "'" + item.substr(colon + 1) + "' is not a value of " + shown +
                    (choices.empty() ? std::string() : " (" + choices + ")");
            return false;
        }
    }
    return true;
}

namespace {
app::MachineOpener& Opener() {
    static app::MachineOpener opener;
    return opener;
}
}  // namespace

void SetMachineOpener(app::MachineOpener opener) {
    Opener() = std::move(opener);
}

const app::MachineOpener& MachineOpener() {
    return Opener();
}

std::unique_ptr<app::Session> OpenSessionOrReport(const MachineOptions& options,
                                                  const std::string& port) {
    std::string error;
    auto session = app::Session::Open(options, Opener(), error);
    if (!session) {
        std::fprintf(stderr, "naloctl: %s\n", error.c_str());
        return nullptr;
    }
    session->SelectPort(port);
    return session;
}

}  // namespace nalo::cli
