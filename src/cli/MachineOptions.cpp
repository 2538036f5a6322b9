// naloctl's shared machine options: parsing, opening the session that installs the virtual or
// real machine for one command, and the check of setting items against the model's templates.
#include "cli/MachineOptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/forms/SettingItems.h"
#include "cli/Command.h"
#include "cli/ExitCodes.h"
#include "cli/PortArgument.h"
#include "exchange/ModelCheck.h"
#include "exchange/Templates.h"
#include "model/ModelFiles.h"
#include "model/SettingRecords.h"

namespace nalo::cli {

// Every argument is scanned, not just the first match, so a repeated option is caught. Both "NAME
// VALUE" and "NAME=VALUE" are taken, and the consumed arguments are erased. For example,
// {"--model", "a.ini", "x"} sets value to "a.ini" and leaves {"x"}. The word after a bare NAME is
// taken whatever it is, even if it starts with "-".
bool TakeOption(std::vector<std::string>& args, const std::string& name, std::string& value,
                std::string& error) {
    bool seen = false;
    for (size_t i = 0; i < args.size();) {
        const std::string& a = args[i];
        std::optional<std::string> v;
        size_t count = 0;
        if (a == name) {
            // A bare NAME as the last argument has no value to take.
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
        // The value from the first occurrence is kept in value when a second occurrence refuses
        // the call.
        if (seen) {
            error = name + " is given twice";
            return false;
        }
        // "--model=" and "--model ''" are both refused rather than read as "unset".
        if (v->empty()) {
            error = name + " needs a value";
            return false;
        }
        seen = true;
        value = *v;
        // i is not advanced: the next unread argument has moved down into slot i.
        args.erase(args.begin() + static_cast<long>(i),
                   args.begin() + static_cast<long>(i + count));
    }
    return true;
}

// Every occurrence is removed, so repeating a flag is accepted, unlike an option that takes a
// value.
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

// Only a text longer than one character that starts with '-' counts, so a lone "-" is left for the
// command. A value such as "-5" left in args is also returned here.
std::string FirstUnknownOption(const std::vector<std::string>& args) {
    for (const auto& a : args)
        if (a.size() > 1 && a[0] == '-')
            return a;
    return "";
}

// The machine options must be removed first. Otherwise "--virtual" and the others would show up as
// unknown here.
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

// The environment variable is read only when --virtual was not given. The state-dir check runs
// after it, so NALO_VIRTUAL_DIR together with --state-dir is refused too.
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

// Parsing stops at the first item the forms' parser refuses, and items then holds only the items
// before it. Each item that is accepted is stored as "name:value", whichever separator it was
// given with.
bool ParseSettingItems(const std::vector<std::string>& args, std::vector<std::string>& items,
                       std::string& error) {
    items.clear();
    for (const auto& a : args) {
        app::forms::SettingItem item;
        if (!app::forms::ParseSettingItem(a, item, error))
            return false;
        items.push_back(item.name + ":" + item.value);
    }
    return true;
}

namespace {

// Why one item cannot be sent, in the words 'set' uses ("NAME expects ..."); empty when it can.
// The forms' checker decides what the model lets a setting hold; the templates then must have the
// command that writes it, and a text must fit one write command.
std::string ItemProblem(const exchange::TemplateState& t, const model::SettingDefinitions& defs,
                        const std::string& item) {
    // Callers have already refused items without a colon or with an empty name, so colon is a real
    // position here.
    const size_t colon = item.find(':');
    const std::string shown = item.substr(0, colon);
    // Current and supported values are empty tables, so with ModelOnly scope the check relies on
    // the model definitions alone and no printer is needed.
    app::forms::FormSource source;
    const exchange::TextTable none;
    source.definitions = &defs;
    source.currentValues = &none;
    source.supportedValues = &none;
    app::forms::CheckedItem checked;
    std::string why;
    if (!app::forms::CheckSettingItem(source, app::forms::CheckScope::ModelOnly,
                                      {shown, item.substr(colon + 1)}, checked, why)) {
        return shown + " " + why;
    }
    // Name and value are upper-cased to form the key that writeCommands is looked up by. For
    // example, "speed" with "auto" gives "SPEED:AUTO".
    const std::string name = exchange::UpperAscii(checked.npaName);
    const std::string upper = name + ":" + exchange::UpperAscii(checked.valueText);
    // A value with a command of its own (a listed value, or a fixed value of a number setting
    // such as AUTO) is sent as it stands.
    if (t.writeCommands.count(upper))
        return "";
    // A setting that is neither text nor numeric is a listed one. If its value has no command of
    // its own, nothing can write it.
    if (!t.IsTextSetting(name) && !t.IsNumericSetting(name))
        return shown + " has no write command for " + checked.valueText + " in the model file";
    // A free text or number needs the setting's own command, keyed by the bare NAME.
    if (!t.writeCommands.count(name))
        return "the model file has no write command for " + shown;
    // The byte limit applies only to text settings. The size counts bytes, so a multi-byte
    // character counts more than once.
    if (t.IsTextSetting(name) && checked.valueText.size() > exchange::kMaxValueBytes) {
        return shown + " takes at most " + std::to_string(exchange::kMaxValueBytes) +
               " bytes, not " + std::to_string(checked.valueText.size());
    }
    return "";
}

}  // namespace

// The definitions are loaded from modelFile on every call. All items are checked rather than
// stopping at the first problem. error is cleared first, so the result reflects only this call.
bool CheckSettingItems(const exchange::TemplateState& templates, const std::string& modelFile,
                       const std::vector<std::string>& items, std::string& error) {
    const model::SettingDefinitions defs = model::LoadSettingDefinitions(modelFile);
    error.clear();
    for (const auto& item : items) {
        const size_t colon = item.find(':');
        if (colon == std::string::npos || colon == 0) {
            // A newline goes in only between entries, so error never starts with one.
            error += (error.empty() ? "" : "\n") + std::string("'") + item + "' is not NAME=VALUE";
            continue;
        }
        const std::string problem = ItemProblem(templates, defs, item);
        if (!problem.empty()) {
            // The item is shown back in the NAME=VALUE form the user typed. For example, "X:1" is
            // shown as "X=1: why".
            error += (error.empty() ? "" : "\n") + item.substr(0, colon) + "=" +
                     item.substr(colon + 1) + ": " + problem;
        }
    }
    return error.empty();
}

bool CheckSettingItems(const std::vector<std::string>& items, std::string& error) {
    // The templates are loaded before Templates() is read. The check then uses the model file
    // those templates came from.
    exchange::EnsureTemplatesLoaded();
    const exchange::TemplateState& t = exchange::Templates();
    return CheckSettingItems(t, t.modelFilePath, items, error);
}

// The error is split at each newline and each piece is printed on its own "naloctl:" line. An
// empty piece after a trailing newline prints as an empty message.
int ReportRefusedItems(const std::string& error, const std::string& nothing) {
    size_t from = 0;
    while (from <= error.size()) {
        size_t nl = error.find('\n', from);
        if (nl == std::string::npos)
            nl = error.size();
        std::fprintf(stderr, "naloctl: %s\n", error.substr(from, nl - from).c_str());
        from = nl + 1;
    }
    std::fprintf(stderr, "naloctl: %s\n", nothing.c_str());
    return kExitUsage;
}

namespace {
// A function-local static, created on first use and shared by SetMachineOpener and MachineOpener.
app::MachineOpener& Opener() {
    static app::MachineOpener opener;
    return opener;
}
}  // namespace

// The opener is moved into the shared one. Sessions opened afterwards use it through Opener().
void SetMachineOpener(app::MachineOpener opener) {
    Opener() = std::move(opener);
}

const app::MachineOpener& MachineOpener() {
    return Opener();
}

namespace {

// The first problems of a model file that fails the consistency check, or empty.
std::string ModelFileProblems(const std::string& file) {
    const std::vector<exchange::ModelProblem> problems = exchange::CheckModelFile(file);
    if (problems.empty())
        return "";
    // For example, five problems show the first three and then "... and 2 more".
    constexpr size_t kShown = 3;
    std::string out = "the model file " + file + " fails the consistency check:";
    for (size_t i = 0; i < problems.size() && i < kShown; ++i) {
        out += "\n  " + (problems[i].section.empty() ? std::string() : problems[i].section + ": ") +
               problems[i].text;
    }
    if (problems.size() > kShown)
        out += "\n  ... and " + std::to_string(problems.size() - kShown) + " more";
    out += "\nmend or replace it (naloctl check-model " + file +
           " lists every problem), or remove it from the model folder";
    return out;
}

}  // namespace

// status may be null, in which case st writes to a local that is thrown away. The model folder is
// searched before the session opens, so a failure to open can be classed as bad data or as a
// failure.
std::unique_ptr<app::Session> OpenSessionOrReport(const MachineOptions& options,
                                                  const std::string& port, int* status) {
    int ignored = 0;
    int& st = status != nullptr ? *status : ignored;
    // Which failures are the model folder's or the machine folder's (bad input data) and which
    // the real machine's state (the operation cannot be done here).
    const app::DataPaths paths = app::ResolveDataPaths(options.modelDir);
    std::vector<std::string> modelFiles;
    model::FindModelFiles(modelFiles, paths.modelDir);
    // With a virtual machine, or with no model files found, a failure to open is blamed on the
    // input folders (65). Otherwise it is blamed on the real machine (1).
    const bool modelProblem = modelFiles.empty() || !options.virtualDir.empty();
    std::string error;
    auto session = app::Session::Open(options, Opener(), error);
    if (!session) {
        st = modelProblem ? kExitBadData : kExitFailed;
        Report(st, error);
        return nullptr;
    }
    // The port is selected before ModelFile() is asked for.
    session->SelectPort(port);
    std::vector<std::string> toCheck;
    // With a port or --model, only the one model file the session uses is checked. Otherwise every
    // file found in the folder is checked, and the first one with problems stops the command.
    if (!port.empty() || !options.modelFile.empty())
        toCheck.push_back(session->ModelFile());
    else
        toCheck = modelFiles;
    for (const auto& file : toCheck) {
        if (std::string problems = ModelFileProblems(file); !problems.empty()) {
            st = kExitBadData;
            Report(st, problems);
            return nullptr;
        }
    }
    return session;
}

std::unique_ptr<app::Session> OpenPortSessionOrReport(const MachineOptions& options,
                                                      const std::string& givenPort,
                                                      std::string& port, int& status) {
    std::string error;
    // The name is checked before any session opens, so a malformed PORT touches no machine.
    if (!NormalisePortName(givenPort, port, error)) {
        status = UsageError(error);
        return nullptr;
    }
    auto session = OpenSessionOrReport(options, port, &status);
    if (!session)
        return nullptr;
    // Whether the port exists is checked only after opening, because the machine's port list comes
    // from the session.
    if (!CheckMachineHasPort(*session, port, error)) {
        status = Report(kExitUsage, error);
        return nullptr;
    }
    return session;
}

}  // namespace nalo::cli
