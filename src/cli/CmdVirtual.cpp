// naloctl virtual: make a virtual machine (a folder with printers), change how its printers
// behave, and show what it holds.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/DataPaths.h"
#include "cli/Command.h"
#include "sim/MachineConfig.h"
#include "sim/MachineFolder.h"
#include "sim/ParallelInput.h"
#include "sim/PrinterBehaviour.h"
#include "sim/VirtualMachine.h"

namespace nalo::cli {
namespace {

// The maker's own family, from the model folder that ships with the program.
std::string DefaultModel() {
    // Joins a fixed file name onto the model folder that ResolveDataPaths returns; create uses it
    // wherever no model file is given.
    return app::ResolveDataPaths("").modelDir + "/corvane_q380.ini";
}

// Builds the fault part of the help, one indented line per FaultTable entry with the name padded
// to 15 columns; snprintf cuts off any line longer than the 160-byte buffer.
std::string FaultHelp() {
    std::string s;
    for (const auto& f : sim::FaultTable()) {
        char line[160];
        std::snprintf(line, sizeof line, "    %-15s %s\n", f.name, f.description);
        s += line;
    }
    return s;
}

// Called from the initializer of reg, so DefaultModel, ResolveDataPaths and FaultHelp all run
// during static initialisation, while the command table is being filled.
std::string Help() {
    return "  virtual create DIR [--usb MODELFILE[:SERIAL]]... [--parallel LPTn[:MODELFILE]]...\n"
           "                 [--latency MS] [--fault NAME]... [--os-family 1|2]\n"
           "      Makes a virtual machine in DIR (a new or empty folder): its registry\n"
           "      (DIR/registry.reg, REGEDIT4, may be edited by hand, e.g. USBSendTimeout under\n"
           "      SOFTWARE\\CORVANE\\CORSLC), one spooler object per printer, and "
           "DIR/machine.ini.\n"
           "      USB printers get USB001, USB002, ... in the order given; --latency and --fault\n"
           "      apply to each. Without --usb and --parallel: one USB printer and LPT1, both of\n"
           "      the maker's own family (" +
           DefaultModel() +
           "). A parallel port without MODELFILE\n"
           "      carries a printer of that family too.\n"
           "\n"
           "  virtual set DIR PORT [--latency MS] [--fault NAME]... [--no-fault]\n"
           "                 [--model-code C] [--alert-first | --reply-first]\n"
           "      Changes how the USB printer on PORT (USB001, ...) behaves from its next use on,\n"
           "      also in a program that has the machine open. --no-fault switches every fault\n"
           "      off before the --fault options switch theirs on; without it the faults given\n"
           "      are added. --latency delays every answer by MS milliseconds. --model-code sets\n"
           "      the model query's answer (default F); --alert-first sends the offline alert\n"
           "      before the reply.\n"
           "\n"
           "  virtual show DIR\n"
           "      Lists the printers with their behaviour, the parallel ports with what was\n"
           "      delivered to them, and the spooler objects.\n"
           "\n"
           "  Fault names:\n" +
           FaultHelp() +
           "\n"
           "  Each printer writes what went over its wire to DIR/wire-PORT.log; what was copied "
           "to\n"
           "  a parallel port is kept in DIR/delivery-LPTn.bin.\n";
}

// A USB string descriptor holds at most 126 characters; a longer serial could not be reported
// by a real printer, and makes the device ID too long for the printer's answer.
constexpr size_t kMaxSerialLength = 126;

// Status 1 means the operation failed; it is used for errors that arise after the arguments were
// accepted, such as a machine that cannot be written.
int Fail(const std::string& message) {
    std::fprintf(stderr, "naloctl: %s\n", message.c_str());
    return 1;
}

// A folder that holds no machine is a wrong argument; a machine.ini that is there but cannot be
// understood is bad input data.
int MachineLoadFailed(const std::string& dir, const std::string& message) {
    std::fprintf(stderr, "naloctl: %s\n", message.c_str());
    // For example, a misspelt folder name gives kExitUsage, while a damaged machine.ini in a real
    // machine folder gives kExitBadData.
    return sim::HoldsMachine(dir) ? kExitBadData : kExitUsage;
}

// Accepts 1 to 10 decimal digits only, so signs, blanks and hex never reach strtoull; ten digits
// can still exceed 32 bits, e.g. 4294967296, which the range check refuses, leaving out unchanged.
bool ParseNumber(const std::string& text, uint32_t& out) {
    if (text.empty() || text.size() > 10)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
    if (v > 0xFFFFFFFFull)
        return false;
    out = static_cast<uint32_t>(v);
    return true;
}

// Comma-separated fault names in FaultTable order, quoted in the unknown-fault message.
std::string KnownFaults() {
    std::string s;
    for (const auto& f : sim::FaultTable())
        s += (s.empty() ? "" : ", ") + std::string(f.name);
    return s;
}

// Reads the value of an option that takes one; false (and *error) when it is missing.
bool TakeValue(const std::vector<std::string>& args, size_t& i, std::string& value,
               std::string& error) {
    // A next word beginning with "--" counts as a missing value, so "--latency --fault x" reports
    // that --latency needs a value rather than taking "--fault"; i moves past the value only on
    // success.
    if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
        error = args[i] + " needs a value";
        return false;
    }
    value = args[++i];
    return true;
}

// Faults are bit flags ORed into faults, so repeating a name changes nothing and several --fault
// options accumulate.
bool ParseFault(const std::string& name, uint32_t& faults, std::string& error) {
    auto f = sim::FaultByName(name);
    if (!f) {
        error = "unknown fault '" + name + "' (known: " + KnownFaults() + ")";
        return false;
    }
    faults |= *f;
    return true;
}

// One-line summary shared by show and set; an empty fault set prints as "none", and text past the
// 256-byte buffer is cut off.
std::string Describe(const sim::PrinterBehaviour& b) {
    std::string faults = sim::FaultNames(b.faults);
    char buf[256];
    std::snprintf(buf, sizeof buf, "latency %u ms, faults %s, model code %c, %s first", b.latencyMs,
                  faults.empty() ? "none" : faults.c_str(), b.modelCode,
                  b.alertFirst ? "alert" : "reply");
    return buf;
}

// Everything shown is read back from the folder on each call: the machine configuration, each
// parallel port's delivery file and the spooler objects.
int Show(const std::string& dir) {
    std::string error;
    auto config = sim::LoadMachineFolder(dir, &error);
    if (!config)
        return MachineLoadFailed(dir, error);
    std::printf("virtual machine %s (OS family %d)\n", dir.c_str(), config->osFamily);
    for (const auto& r : config->usb) {
        std::printf("%s\tserial %s\t%s\n\tmodel file %s\n\tdevice ID %s\n", r.port.c_str(),
                    r.serial.empty() ? "(none)" : r.serial.c_str(), Describe(r.behaviour).c_str(),
                    r.modelFile.c_str(), r.deviceId.c_str());
    }
    for (const auto& r : config->parallel) {
        // The delivered bytes are parsed again here to count commands and to list each parse error
        // on its own line beneath the port.
        const std::vector<uint8_t> bytes = sim::ReadDelivery(dir, r.port);
        auto report = sim::ParallelInput::Parse(bytes);
        std::printf("%s\tdelivered %zu bytes, %zu commands, %zu errors\n\tmodel file %s\n",
                    r.port.c_str(), bytes.size(), report.commands.size(), report.errors.size(),
                    r.modelFile.empty() ? "(none)" : r.modelFile.c_str());
        for (const auto& e : report.errors)
            std::printf("\t%s\n", e.c_str());
    }
    for (const auto& o : sim::ReadSpoolerObjects(dir)) {
        std::printf("spooler\t%s\tdriver \"%s\"\tport %s\tname \"%s\"\n", o.subkey.c_str(),
                    o.driver.c_str(), o.port.c_str(), o.name.c_str());
    }
    return 0;
}

// args[0] is "create" and args[1] the folder; latency and faults collect into one behaviour that
// is later copied to every USB printer, so their position among the --usb options makes no
// difference.
int Create(const std::vector<std::string>& args) {
    if (args.size() < 2 || args[1].rfind("--", 0) == 0) {
        return UsageError("virtual create: no folder given");
    }
    const std::string dir = args[1];
    sim::VirtualMachineDescription machine;
    std::vector<std::pair<std::string, std::string>> usb;  // model file, serial
    sim::PrinterBehaviour behaviour;
    bool given = false;
    std::string error;
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string value;
        if (a == "--usb") {
            if (!TakeValue(args, i, value, error))
                return UsageError("virtual create: " + error);
            // MODELFILE[:SERIAL]: a serial never holds "/", so a ":" before one belongs to the
            // path.
            std::string model = value, serial;
            // Splits at the last colon only when no "/" follows it: "a/b.ini:SN1" gives model
            // "a/b.ini" and serial "SN1", while "c:/m/x.ini" stays whole as the model because a
            // "/" follows its colon.
            auto colon = value.rfind(':');
            if (colon != std::string::npos && value.find('/', colon) == std::string::npos) {
                model = value.substr(0, colon);
                serial = value.substr(colon + 1);
            }
            sim::UsbPrinterDescription u;
            u.modelFile = model;
            u.serial = serial;
            machine.usb.push_back(u);
            given = true;
        } else if (a == "--parallel") {
            if (!TakeValue(args, i, value, error))
                return UsageError("virtual create: " + error);
            sim::ParallelPortDescription p;
            // Splits at the first colon: "LPT2" and "LPT2:" both get the default model,
            // "LPT2:m.ini" gets m.ini; with no colon, substr up to npos keeps the whole value as
            // the port.
            auto colon = value.find(':');
            p.port = value.substr(0, colon);
            p.modelFile = colon == std::string::npos || colon + 1 == value.size()
                              ? DefaultModel()
                              : value.substr(colon + 1);
            machine.parallel.push_back(p);
            given = true;
        } else if (a == "--latency") {
            if (!TakeValue(args, i, value, error))
                return UsageError("virtual create: " + error);
            if (!ParseNumber(value, behaviour.latencyMs)) {
                return UsageError("virtual create: --latency '" + value +
                                  "' is not a number of ms");
            }
        } else if (a == "--fault") {
            if (!TakeValue(args, i, value, error))
                return UsageError("virtual create: " + error);
            if (!ParseFault(value, behaviour.faults, error)) {
                return UsageError("virtual create: " + error);
            }
        } else if (a == "--os-family") {
            if (!TakeValue(args, i, value, error))
                return UsageError("virtual create: " + error);
            if (value != "1" && value != "2") {
                return UsageError("virtual create: --os-family must be 1 or 2");
            }
            // Converts the checked digit character to the number 1 or 2.
            machine.osFamily = value[0] - '0';
        } else {
            return UsageError("virtual create: unknown argument '" + a + "'");
        }
    }
    // Only --usb or --parallel count as given; a command with just --latency, --fault or
    // --os-family still gets the default USB printer and LPT1.
    if (!given) {
        sim::UsbPrinterDescription u;
        u.modelFile = DefaultModel();
        machine.usb.push_back(u);
        machine.parallel.push_back(sim::ParallelPortDescription{"LPT1", DefaultModel()});
    }
    // Runs after the default printer is added, so a default USB printer also receives --latency
    // and --fault.
    for (auto& u : machine.usb)
        u.behaviour = behaviour;

    // A folder that already holds files would mix the machine's files with them (and a later
    // "virtual show" could not tell which are whose).
    std::error_code ec;
    // With an error_code, is_directory is false for a path that does not exist, so a new folder
    // passes this test as well as an empty one.
    if (std::filesystem::is_directory(dir, ec) && !std::filesystem::is_empty(dir, ec))
        return UsageError("virtual create: " + dir + " is not empty; give a new or empty folder");
    for (const auto& u : machine.usb) {
        // Only the length is checked; the message quotes the first 20 characters followed by
        // "...".
        if (u.serial.size() > kMaxSerialLength) {
            return UsageError("virtual create: serial number '" + u.serial.substr(0, 20) +
                              "...' is longer than " + std::to_string(kMaxSerialLength) +
                              " characters");
        }
    }
    // A refused description is a usage error and nothing has been written yet; only a failure
    // while writing the machine goes through Fail with status 1.
    if (!sim::CheckVirtualMachineDescription(dir, machine, &error)) {
        return UsageError("virtual create: " + error);
    }
    if (!sim::CreateVirtualMachine(dir, machine, &error))
        return Fail("virtual create: " + error);
    // A successful create ends by printing the new machine and exits with Show's status.
    return Show(dir);
}

// args[1] and args[2] must be the folder and the port, not options; every later word is read as a
// change, so any becomes true for the first one.
int Set(const std::vector<std::string>& args) {
    if (args.size() < 3 || args[1].rfind("--", 0) == 0 || args[2].rfind("--", 0) == 0) {
        return UsageError("virtual set: give the folder and the port (virtual set DIR PORT ...)");
    }
    const std::string dir = args[1];
    const std::string port = args[2];
    sim::BehaviourChange change;
    std::string error;
    bool any = false;
    for (size_t i = 3; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string value;
        any = true;
        if (a == "--latency") {
            if (!TakeValue(args, i, value, error))
                return UsageError("virtual set: " + error);
            uint32_t ms = 0;
            if (!ParseNumber(value, ms)) {
                return UsageError("virtual set: --latency '" + value + "' is not a number of ms");
            }
            change.latencyMs = ms;
        } else if (a == "--fault") {
            if (!TakeValue(args, i, value, error))
                return UsageError("virtual set: " + error);
            if (!ParseFault(value, change.addFaults, error))
                return UsageError("virtual set: " + error);
        } else if (a == "--no-fault") {
            // Only records the request; addFaults goes on collecting --fault options no matter
            // where --no-fault appears among them.
            change.clearFaults = true;
        } else if (a == "--model-code") {
            if (!TakeValue(args, i, value, error))
                return UsageError("virtual set: " + error);
            if (value.size() != 1)
                return UsageError("virtual set: --model-code takes one character");
            change.modelCode = value[0];
        } else if (a == "--alert-first" || a == "--reply-first") {
            // The first of the two options fixes alertFirst; repeating that same option is
            // accepted, and giving the other one is refused.
            if (change.alertFirst && *change.alertFirst != (a == "--alert-first")) {
                return UsageError(
                    "virtual set: --alert-first and --reply-first exclude each other");
            }
            change.alertFirst = a == "--alert-first";
        } else {
            return UsageError("virtual set: unknown argument '" + a + "'");
        }
    }
    if (!any)
        return UsageError("virtual set: nothing to change");
    // The folder is loaded only after every option has parsed, so argument errors are reported
    // without reading it.
    auto config = sim::LoadMachineFolder(dir, &error);
    if (!config)
        return MachineLoadFailed(dir, "virtual set: " + error);
    // A port that exists as a parallel port gets its own message; both cases are usage errors.
    if (!config->FindUsb(port)) {
        return UsageError("virtual set: " + (config->FindParallel(port)
                                                 ? port + " is a parallel port; only USB printers "
                                                          "have a behaviour"
                                                 : "the machine has no USB printer on " + port));
    }
    if (!sim::SetPrinterBehaviour(dir, port, change, &error))
        return Fail("virtual set: " + error);
    // Reloaded after the change, so the printed line shows the behaviour as stored in the folder
    // rather than the options as given.
    config = sim::LoadMachineFolder(dir, &error);
    if (!config)
        return Fail("virtual set: " + error);
    std::printf("%s\t%s\n", port.c_str(), Describe(config->FindUsb(port)->behaviour).c_str());
    return 0;
}

// Dispatches on args[0]; Create and Set receive the whole list including the subcommand word,
// which is why both read the folder from args[1].
const CommandRegistration reg{Command{
    "virtual",
    "virtual create|set|show DIR ...   make a virtual machine, change its printers' behaviour",
    Help(),
    [](const std::vector<std::string>& args) {
        if (args.empty())
            return UsageError("virtual: say create, set or show");
        if (args[0] == "create")
            return Create(args);
        if (args[0] == "set")
            return Set(args);
        if (args[0] == "show") {
            // A folder without a machine is refused here as a usage error, so Show's own load
            // failure arises only for a machine folder that cannot be read.
            if (args.size() != 2)
                return UsageError("virtual show: give just the folder");
            if (!sim::HoldsMachine(args[1])) {
                return UsageError("virtual show: " + args[1] + " holds no virtual machine");
            }
            return Show(args[1]);
        }
        return UsageError("virtual: unknown subcommand '" + args[0] + "' (create, set or show)");
    },
    "naloctl virtual create /tmp/vm\n"
    "naloctl virtual set /tmp/vm USB001 --latency 200 --fault garbage\n"
    "naloctl virtual show /tmp/vm"}};

}  // namespace
}  // namespace nalo::cli
