// Options every printer command of naloctl shares: which machine (a virtual machine folder or the
// real one), which model folder and file and which state directory; and the opening of the
// session (app/Session.h) that installs that machine for the length of one command.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/Session.h"

namespace nalo::cli {

// virtualDir: --virtual DIR, else $NALO_VIRTUAL_DIR; modelDir: --model-dir DIR; modelFile:
// --model FILE; stateDir: --state-dir DIR.
using MachineOptions = app::SessionOptions;

// Takes the machine options out of args ("--virtual DIR" or "--virtual=DIR", likewise --model,
// --model-dir and --state-dir) and leaves the rest in order. False with a message for an option
// without its value or given twice.
bool ParseMachineOptions(std::vector<std::string>& args, MachineOptions& out, std::string& error);

// Takes the boolean flag name out of args; true when it was there.
bool TakeFlag(std::vector<std::string>& args, const std::string& name);
// Takes "name VALUE" or "name=VALUE" out of args. False with a message when the value is missing
// or the option is given twice; value stays untouched when the option is absent.
bool TakeOption(std::vector<std::string>& args, const std::string& name, std::string& value,
                std::string& error);
// A left-over argument that looks like an option ("-x", "--x"): its text, else empty.
std::string FirstUnknownOption(const std::vector<std::string>& args);
// For commands that take the machine options and no others: ParseMachineOptions, then any
// option left over is refused ("COMMAND: unknown option '-x'"). False with the message in error.
bool ParseOnlyMachineOptions(const std::string& command, std::vector<std::string>& args,
                             MachineOptions& out, std::string& error);

// Setting items given on the command line as NAME=VALUE or NAME:VALUE, turned into the
// exchange's NAME:VALUE form (split at the first "=" when it comes before any ":"). False with a
// message for an item without a separator or without a name.
bool ParseSettingItems(const std::vector<std::string>& args, std::vector<std::string>& items,
                       std::string& error);

// Checks items against the model's templates before anything is sent: every NAME must be a
// setting the model can write; for a setting with listed values, VALUE must be one of them; for a
// numeric setting, a decimal number. False with a message naming the first bad item. Loads the
// templates (no printer is touched).
bool CheckSettingItems(const std::vector<std::string>& items, std::string& error);

// How the commands open a virtual machine folder: the program's main installs it before any
// command runs (the virtual machine lives outside this layer).
void SetMachineOpener(app::MachineOpener opener);
const app::MachineOpener& MachineOpener();

// Opens the session for one command; port (may be empty) is the printer the command talks to.
// When it fails the reason goes to stderr as one line ("naloctl: ...") and the result is null.
std::unique_ptr<app::Session> OpenSessionOrReport(const MachineOptions& options,
                                                  const std::string& port);

}  // namespace nalo::cli
