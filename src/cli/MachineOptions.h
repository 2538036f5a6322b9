// Options every printer command of naloctl shares: which machine (a virtual machine folder or the
// real one), which model folder and file and which state directory; and the opening of the
// session (app/Session.h) that installs that machine for the length of one command.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/Session.h"
#include "exchange/Templates.h"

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

// The one check of setting items (NAME:VALUE) that every command taking items makes before
// anything is sent or written: NAME must be a setting the model can write; a listed value must
// be one of its values; a number must be whole and within the setting's range; a text within its
// length (characters, and the bytes one write command can carry); no value may hold a control
// character. False with every refused item in error, one line each ("NAME=VALUE: why").
bool CheckSettingItems(const exchange::TemplateState& templates, const std::string& modelFile,
                       const std::vector<std::string>& items, std::string& error);
// The same on the process's templates (loaded here; no printer is touched).
bool CheckSettingItems(const std::vector<std::string>& items, std::string& error);
// Prints each line of CheckSettingItems' error and then nothing ("nothing was sent") on stderr;
// returns the usage status.
int ReportRefusedItems(const std::string& error, const std::string& nothing);

// How the commands open a virtual machine folder: the program's main installs it before any
// command runs (the virtual machine lives outside this layer).
void SetMachineOpener(app::MachineOpener opener);
const app::MachineOpener& MachineOpener();

// Opens the session for one command; port (may be empty) is the printer the command talks to.
// The model file the command will use is checked for consistency first (with no port and no
// --model, every model file of the folder, as the start-up may take any of them), so a broken
// file is refused by name rather than giving empty values. When it fails the reason goes to
// stderr ("naloctl: ...") and the result is null; *status then holds the exit status (65 for a
// model file or machine folder that cannot be used, 1 otherwise).
std::unique_ptr<app::Session> OpenSessionOrReport(const MachineOptions& options,
                                                  const std::string& port, int* status = nullptr);

// For the port commands: givenPort must be a port name (USBnnn, LPTn) that the machine has. The
// name is checked before the session opens, so a wrong one touches nothing. port receives the
// normalised name. Null with *status set (64 for a wrong port) and the reason on stderr.
std::unique_ptr<app::Session> OpenPortSessionOrReport(const MachineOptions& options,
                                                      const std::string& givenPort,
                                                      std::string& port, int& status);

}  // namespace nalo::cli
