// A virtual machine: a folder that stands for a whole computer with its printers. It holds the
// registry (registry.reg, REGEDIT4, editable by hand), the machine's description and printer
// behaviour (machine.ini), a temporary folder (tmp/), what was delivered to each parallel port
// (delivery-LPTn.bin), the printers' wire logs (wire-USB001.log, wire-LPT1.log), the link's
// diagnostic log (CorSlc32.log) and whatever state the printers' settings side keeps.
//
// CreateVirtualMachine sets a folder up in one call; VirtualMachine::Open hosts its printers in
// this process and gives the platform context the link, the exchange and the start-up run on.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/virtual/VirtualFiles.h"
#include "platform/virtual/VirtualSpooler.h"
#include "platform/virtual/VirtualSystem.h"
#include "platform/virtual/VirtualUsbBus.h"
#include "sim/MachineConfig.h"
#include "sim/ParallelInput.h"
#include "sim/VirtualPrinter.h"

namespace nalo::sim {

struct UsbPrinterDescription {
    std::string modelFile;  // model description file (must be readable)
    std::string serial;     // empty: the printer reports none; letters, digits, ".", "-", "_"
    int portNumber = 0;     // 0: the lowest number not taken (so USB001, USB002, ... in order)
    std::string deviceId;   // empty: DefaultDeviceId(modelFile)
    std::string usbId = platform::virt::kDefaultUsbId;
    PrinterBehaviour behaviour;
};

struct ParallelPortDescription {
    std::string port = "LPT1";  // LPT1 to LPT9
    // The printer on the port: its first driver name makes the default spooler object, and the
    // settings side applies deliveries to it. Empty: no default spooler object.
    std::string modelFile;
};

struct SpoolerObjectDescription {
    std::string subkey;  // registry subkey (the queue name); empty: the same as name
    std::string name;    // "Name"
    std::string driver;  // "Printer Driver"
    std::string port;    // "Port": "USB001", "LPT1:", "FILE:", "IP_10.0.0.9", ...
};

struct VirtualMachineDescription {
    std::vector<UsbPrinterDescription> usb;
    std::vector<ParallelPortDescription> parallel;
    // One spooler object per USB printer (port "USB001") and per parallel port with a model file
    // (port "LPT1:"), driver = the first [DriverNames] line of its model file, name = the driver
    // name, made unique with " (Copy 2)", " (Copy 3)", ...
    bool defaultSpoolerObjects = true;
    // Further objects, written after the default ones.
    std::vector<SpoolerObjectDescription> spoolerObjects;
    int osFamily = 2;  // 1 old family, 2 modern family
};

// Sets up dir (created when missing; it must not hold a machine yet): registry.reg with the USB
// printers' DeviceClasses keys and the spooler objects, machine.ini, tmp/. Model file paths are
// stored absolute. Nothing is written when the description is refused. False with *error (one
// line).
bool CreateVirtualMachine(const std::string& dir, const VirtualMachineDescription& machine,
                          std::string* error);

// The checks of CreateVirtualMachine alone: true when it would set dir up, else false with the
// reason in *error (nothing is written either way).
bool CheckVirtualMachineDescription(const std::string& dir,
                                    const VirtualMachineDescription& machine, std::string* error);

// The device ID a printer of this model file reports: the maker's family (no OEM brand, or the
// maker's own) gives "MFG:Corvane;CMD:NPAP,PCL,PJL;MODEL:<first driver name>;CLS:PRINTER;", an
// OEM family "MFG:<brand>;CMD:PJL, NPAP,PCL;MODEL:<first driver name>;CLS:PRINTER;". Both pass the
// link's recognised-printer test.
std::string DefaultDeviceId(const std::string& modelFile);

// A change to a printer's behaviour; unset members stay as they are. Faults: clearFaults first,
// then addFaults are switched on and removeFaults off.
struct BehaviourChange {
    std::optional<uint32_t> latencyMs;
    bool clearFaults = false;
    uint32_t addFaults = 0;
    uint32_t removeFaults = 0;
    std::optional<char> modelCode;
    std::optional<bool> alertFirst;
    std::optional<uint32_t> continuationBytes;

    PrinterBehaviour ApplyTo(PrinterBehaviour b) const;
};

// Changes the stored behaviour of the USB printer on port ("USB001") in the machine at dir. A
// machine open in a process picks the change up at its printer's next pipe open.
bool SetPrinterBehaviour(const std::string& dir, const std::string& port,
                         const BehaviourChange& change, std::string* error);
bool SetPrinterBehaviour(const std::string& dir, const std::string& port,
                         std::optional<uint32_t> latencyMs, uint32_t faults, bool clearFaults,
                         std::string* error);

// An open machine. Thread contract: the accessors may be used from any thread; the objects in
// Context() follow their own interfaces' contracts. Destroy it only after the link has let go of
// its pipes (SlcShutdown, or SlcResetForTests in tests): an open pipe keeps its printer alive, but
// the machine's clock and context go with the machine.
class VirtualMachine {
  public:
    // clock: the machine's time (printers' latency, system ticks); null: real time. Must outlive
    // the machine. Nothing (and *error) when dir holds no machine.
    static std::unique_ptr<VirtualMachine> Open(const std::string& dir, platform::Clock* clock,
                                                std::string* error = nullptr);
    ~VirtualMachine();
    VirtualMachine(const VirtualMachine&) = delete;
    VirtualMachine& operator=(const VirtualMachine&) = delete;

    // clock, registry, usb, files, system, spooler, shell (recording), stateDir = the folder,
    // logPath = <folder>/CorSlc32.log, libDir empty (the front end sets it).
    const platform::Platform& Context() const { return context_; }
    const std::string& Dir() const { return dir_; }
    MachineConfig Config() const;

    // The printer on "USB001", or null.
    std::shared_ptr<VirtualPrinter> Printer(const std::string& port) const;
    // The parallel input of "LPT1" (also "LPT1:", any case), or null.
    std::shared_ptr<ParallelInput> Parallel(const std::string& port) const;
    platform::virt::VirtualFiles& Files() { return *files_; }
    platform::RecordingShell& Shell() { return shell_; }
    platform::Registry& MachineRegistry() { return *registry_; }

    // Gives every printer and parallel input a settings side (null: none). Open gives each the
    // one MakeSettingsResponder makes.
    void SetResponder(const std::string& port, std::shared_ptr<SettingsResponder> responder);

    // Changes a printer's behaviour at once and stores it in machine.ini.
    bool SetBehaviour(const std::string& port, const BehaviourChange& change, std::string* error);
    // Takes the behaviour from machine.ini again when the file changed since it was last read
    // (naloctl virtual set from another process). Called at every pipe open.
    void RefreshBehaviour();

  private:
    class HostedDevice;
    explicit VirtualMachine(std::string dir);

    std::string dir_;
    std::unique_ptr<platform::SteadyClock> ownClock_;
    platform::Clock* clock_ = nullptr;
    std::unique_ptr<platform::Registry> registry_;
    std::unique_ptr<platform::virt::VirtualUsbBus> bus_;
    std::unique_ptr<platform::virt::VirtualFiles> files_;
    std::unique_ptr<platform::virt::VirtualSystem> system_;
    std::unique_ptr<platform::virt::VirtualSpooler> spooler_;
    platform::RecordingShell shell_;
    platform::Platform context_;

    std::map<std::string, std::shared_ptr<VirtualPrinter>> printers_;  // set up by Open
    std::map<std::string, std::shared_ptr<ParallelInput>> parallel_;   // set up by Open

    mutable std::mutex mutex_;  // guards config_ and stamp_
    MachineConfig config_;
    struct Stamp {
        long long mtimeNs = -1;
        long long size = -1;
        unsigned long long inode = 0;
        bool operator==(const Stamp&) const = default;
    } stamp_;
};

}  // namespace nalo::sim
