// Options every printer command of naloctl shares: which machine (a virtual machine folder or the
// real one), which model description file and which state directory; and the session that
// installs that machine's platform context for the length of one command.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace nalo::cli {

struct MachineOptions {
    std::string virtualDir;  // --virtual DIR, else $NALO_VIRTUAL_DIR; empty: the real machine
    std::string modelFile;   // --model FILE; empty: chosen by the session
    std::string stateDir;    // --state-dir DIR; empty: the platform's default
};

// Takes the machine options out of args ("--virtual DIR" or "--virtual=DIR", likewise --model
// and --state-dir) and leaves the rest in order. False with a message for an option without its
// value or given twice.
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

// One command's machine: installs the platform context (the virtual machine's, or the real
// machine's) and tells the exchange which model file to use. The previous context comes back when
// the session ends.
class MachineSession {
  public:
    // port: the printer port the command talks to (it chooses the virtual machine's model file
    // when none was given); may be empty. Nothing is null on success; on failure error says why.
    static std::unique_ptr<MachineSession> Open(const MachineOptions& options,
                                                const std::string& port, std::string& error);
    ~MachineSession();
    MachineSession(const MachineSession&) = delete;
    MachineSession& operator=(const MachineSession&) = delete;

    const std::string& ModelFile() const;
    bool Virtual() const;

    struct Impl;

  private:
    explicit MachineSession(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Checks items against the model's templates before anything is sent: every NAME must be a
// setting the model can write; for a setting with listed values, VALUE must be one of them; for a
// numeric setting, a decimal number. False with a message naming the first bad item. Loads the
// templates (no printer is touched).
bool CheckSettingItems(const std::vector<std::string>& items, std::string& error);

// MachineSession::Open; when it fails the reason goes to stderr as one line ("naloctl: ...").
std::unique_ptr<MachineSession> OpenSessionOrReport(const MachineOptions& options,
                                                    const std::string& port);

}  // namespace nalo::cli
