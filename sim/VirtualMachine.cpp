// The virtual machine: creating its folder, opening it, and the printers' stored behaviour.
#include "sim/VirtualMachine.h"

#include "platform/AtomicFile.h"

#include <sys/stat.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>

#include "model/ModelFiles.h"
#include "platform/virtual/VirtualUsbRegistry.h"

namespace nalo::sim {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMachineFile = "machine.ini";
constexpr const char* kRegistryFile = "registry.reg";

std::string MachineFile(const std::string& dir) {
    return dir + "/" + kMachineFile;
}

// Requires both that the file opens and that it is a regular file, so a folder given as a model
// file is refused.
bool Readable(const std::string& path) {
    std::ifstream in(path);
    return static_cast<bool>(in) && fs::is_regular_file(path);
}

// Only ASCII letters, digits, '.', '-' and '_' are allowed. An empty serial passes, since all_of
// is true for an empty range.
bool ValidSerial(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '.' || c == '-' || c == '_';
    });
}

// Accepts only upper-case LPT1 to LPT9; "lpt1" and "LPT10" are refused.
bool ValidParallelPort(const std::string& p) {
    return p.size() == 4 && p.compare(0, 3, "LPT") == 0 && p[3] >= '1' && p[3] <= '9';
}

// Returns the path unchanged when the absolute path cannot be formed. Otherwise ".." parts are
// resolved, so "a/../b" becomes "<cwd>/b".
std::string Absolute(const std::string& path) {
    std::error_code ec;
    auto p = fs::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

// Compares one character at a time through tolower, so only ASCII letters fold and strings of
// different lengths never match.
bool IEquals(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// A missing brand, or one equal to the built-in maker name in any case, gives the maker's own
// spelling and command list "NPAP,PCL,PJL". Any other brand gets "PJL, NPAP,PCL". The model is the
// first driver name, or brand + " Laser Printer" when there is none.
std::string DefaultDeviceId(const std::string& modelFile) {
    std::string brand = model::ReadOemStringRaw(modelFile);
    const bool maker = brand.empty() || IEquals(brand, "Corvane");
    if (maker)
        brand = "Corvane";
    const auto drivers = model::ReadDriverNames(modelFile);
    const std::string modelName = drivers.empty() ? brand + " Laser Printer" : drivers.front();
    return "MFG:" + brand + ";CMD:" + (maker ? "NPAP,PCL,PJL" : "PJL, NPAP,PCL") +
           ";MODEL:" + modelName + ";CLS:PRINTER;";
}

// Unset optionals keep b's values. Faults are cleared first, then added, then removed, so a bit
// both added and removed ends up off. For example, faults 0110, add 0001 and remove 0100 give
// 0011.
PrinterBehaviour BehaviourChange::ApplyTo(PrinterBehaviour b) const {
    if (latencyMs)
        b.latencyMs = *latencyMs;
    if (clearFaults)
        b.faults = kFaultNone;
    b.faults = (b.faults | addFaults) & ~removeFaults;
    if (modelCode)
        b.modelCode = *modelCode;
    if (alertFirst)
        b.alertFirst = *alertFirst;
    if (continuationBytes)
        b.continuationBytes = *continuationBytes;
    return b;
}

namespace {

// Everything a new machine will hold, checked before anything is written.
bool Plan(const std::string& dir, const VirtualMachineDescription& machine, MachineConfig& config,
          std::vector<SpoolerObjectDescription>& objects, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    // Each check returns at the first failure, with one message in *error.
    if (machine.osFamily < 0 || machine.osFamily > 2)
        return fail("OS family must be 0, 1 or 2");
    if (dir.empty())
        return fail("no folder given for the virtual machine");
    if (fs::exists(dir) && !fs::is_directory(dir))
        return fail(dir + " is not a folder");
    // Either file already there counts as an existing machine, so a folder left with a registry
    // but no machine.ini is refused too.
    if (fs::exists(MachineFile(dir)) || fs::exists(dir + "/" + kRegistryFile)) {
        return fail(dir + " already holds a virtual machine");
    }

    // Check everything before anything is written.
    config.osFamily = machine.osFamily;
    std::set<int> taken;
    // The first pass collects only explicit port numbers (0 means "choose one"), so the automatic
    // numbering below can skip them and duplicates are caught before any printer is planned.
    for (const auto& u : machine.usb) {
        if (u.portNumber < 0 || u.portNumber > 999) {
            return fail("USB port number " + std::to_string(u.portNumber) + " out of range 1..999");
        }
        if (u.portNumber > 0 && !taken.insert(u.portNumber).second) {
            return fail(UsbPortName(u.portNumber) + " given twice");
        }
    }
    // next only moves forward. With explicit ports 1 and 3 and two automatic printers, those two
    // get 2 and 4.
    int next = 1;
    for (const auto& u : machine.usb) {
        if (!Readable(u.modelFile))
            return fail("model file " + u.modelFile + " cannot be read");
        if (!ValidSerial(u.serial)) {
            return fail("serial number '" + u.serial +
                        "' may hold only letters, digits, '.', '-' and '_'");
        }
        // The USB id must be non-empty and hold no '#', backslash or space.
        if (u.usbId.empty() || u.usbId.find_first_of("#\\ ") != std::string::npos) {
            return fail("USB id '" + u.usbId + "' is not of the form VID_xxxx&PID_xxxx");
        }
        if (u.deviceId.find_first_of("\r\n") != std::string::npos) {
            return fail("device ID must be one line");
        }
        int number = u.portNumber;
        if (number == 0) {
            while (taken.count(next))
                ++next;
            number = next;
            taken.insert(number);
        }
        UsbPrinterRecord r;
        r.port = UsbPortName(number);
        // The model path is stored absolute, so later opens from another working folder still find
        // it.
        r.modelFile = Absolute(u.modelFile);
        r.serial = u.serial;
        r.usbId = u.usbId;
        r.deviceId = u.deviceId.empty() ? DefaultDeviceId(u.modelFile) : u.deviceId;
        r.behaviour = u.behaviour;
        config.usb.push_back(r);
    }
    for (const auto& p : machine.parallel) {
        if (!ValidParallelPort(p.port))
            return fail("'" + p.port + "' is not a parallel port LPT1..LPT9");
        // The search runs over the parallel ports planned so far, so the second mention of a port
        // is the one that fails.
        if (config.FindParallel(p.port))
            return fail(p.port + " given twice");
        if (!p.modelFile.empty() && !Readable(p.modelFile)) {
            return fail("model file " + p.modelFile + " cannot be read");
        }
        // A port without a model file is stored with an empty path, and every planned port starts
        // out accepting deliveries.
        config.parallel.push_back(
            ParallelPortRecord{p.port, p.modelFile.empty() ? "" : Absolute(p.modelFile), false});
    }

    // One spooler object is made for each printer whose model names a driver. The second printer
    // with driver D gets "D (Copy 2)", the third "D (Copy 3)". Parallel objects use the port with
    // a colon, as in "LPT1:", and ports without a model are skipped.
    if (machine.defaultSpoolerObjects) {
        std::map<std::string, int> uses;
        auto add = [&](const std::string& modelFile, const std::string& port) {
            const auto drivers = model::ReadDriverNames(modelFile);
            if (drivers.empty())
                return false;
            const std::string& driver = drivers.front();
            int n = ++uses[driver];
            std::string name = n == 1 ? driver : driver + " (Copy " + std::to_string(n) + ")";
            objects.push_back(SpoolerObjectDescription{name, name, driver, port});
            return true;
        };
        for (const auto& r : config.usb) {
            if (!add(r.modelFile, r.port))
                return fail("model file " + r.modelFile + " has no [DriverNames]");
        }
        for (const auto& r : config.parallel) {
            if (r.modelFile.empty())
                continue;
            if (!add(r.modelFile, r.port + ":"))
                return fail("model file " + r.modelFile + " has no [DriverNames]");
        }
    }
    std::set<std::string> subkeys;
    // Given objects come after the default ones, and a missing subkey takes the object's name.
    for (auto o : machine.spoolerObjects) {
        if (o.subkey.empty())
            o.subkey = o.name;
        objects.push_back(o);
    }
    // Subkeys are compared upper-cased, so names that differ only in case clash, including a given
    // object against a default one.
    for (const auto& o : objects) {
        if (o.subkey.empty() || o.subkey.find('\\') != std::string::npos) {
            return fail("spooler object name '" + o.subkey + "' is empty or holds a backslash");
        }
        std::string upper = o.subkey;
        for (auto& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!subkeys.insert(upper).second)
            return fail("spooler object '" + o.subkey + "' given twice");
    }

    return true;
}

}  // namespace

// Runs the same plan as CreateVirtualMachine and throws the result away, so nothing on disk is
// touched.
bool CheckVirtualMachineDescription(const std::string& dir,
                                    const VirtualMachineDescription& machine, std::string* error) {
    MachineConfig config;
    std::vector<SpoolerObjectDescription> objects;
    return Plan(dir, machine, config, objects, error);
}

bool CreateVirtualMachine(const std::string& dir, const VirtualMachineDescription& machine,
                          std::string* error) {
    MachineConfig config;
    std::vector<SpoolerObjectDescription> objects;
    if (!Plan(dir, machine, config, objects, error))
        return false;
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    std::error_code ec;
    // Creates the machine folder and its tmp subfolder, with any missing parents.
    fs::create_directories(dir + "/tmp", ec);
    if (ec)
        return fail("cannot create " + dir + ": " + ec.message());

    // The registry file is written before machine.ini, so a failure here leaves no machine.ini and
    // the folder is not taken for a machine.
    platform::Registry registry(dir + "/" + kRegistryFile);
    for (const auto& r : config.usb) {
        if (platform::virt::WriteUsbPrinterKeys(registry, r.usbId, r.serial, r.PortNumber()) !=
            platform::RegStatus::Ok) {
            return fail("cannot write " + registry.FilePath());
        }
    }
    // The printers key exists even with no object in it: an empty spooler, not a missing one.
    if (registry.CreateKey(platform::virt::kSpoolerPrintersKey) != platform::RegStatus::Ok) {
        return fail("cannot write " + registry.FilePath());
    }
    for (const auto& o : objects) {
        if (platform::virt::VirtualSpooler::AddPrinter(registry, o.subkey, o.driver, o.port,
                                                       o.name) != platform::RegStatus::Ok) {
            return fail("cannot write " + registry.FilePath());
        }
    }
    // machine.ini last: its presence marks a complete machine.
    return config.Save(MachineFile(dir), error);
}

// Reads machine.ini, changes one USB printer's behaviour and saves the whole file. Parallel ports
// have no behaviour and get their own message.
bool SetPrinterBehaviour(const std::string& dir, const std::string& port,
                         const BehaviourChange& change, std::string* error) {
    auto config = MachineConfig::Load(MachineFile(dir), error);
    if (!config)
        return false;
    UsbPrinterRecord* r = config->FindUsb(port);
    if (!r) {
        if (error) {
            *error = config->FindParallel(port)
                         ? port + " is a parallel port; only USB printers have a behaviour"
                         : "the machine in " + dir + " has no USB printer on " + port;
        }
        return false;
    }
    r->behaviour = change.ApplyTo(r->behaviour);
    return config->Save(MachineFile(dir), error);
}

// Faults given here are only added, never removed; clearFaults drops the old ones first.
bool SetPrinterBehaviour(const std::string& dir, const std::string& port,
                         std::optional<uint32_t> latencyMs, uint32_t faults, bool clearFaults,
                         std::string* error) {
    BehaviourChange change;
    change.latencyMs = latencyMs;
    change.addFaults = faults;
    change.clearFaults = clearFaults;
    return SetPrinterBehaviour(dir, port, change, error);
}

// The bus's view of a hosted printer: every open first takes up behaviour changed on disk.
class VirtualMachine::HostedDevice final : public platform::virt::VirtualUsbDevice {
  public:
    HostedDevice(VirtualMachine* vm, std::shared_ptr<VirtualPrinter> printer)
        : vm_(vm), printer_(std::move(printer)) {}
    std::string Instance() const override { return printer_->Instance(); }
    // Presence checks and pipe opens both take up behaviour that another process changed in
    // machine.ini, so the change applies from the next call on.
    bool Present() override {
        vm_->RefreshBehaviour();
        return printer_->Present();
    }
    std::string DeviceId() override { return printer_->DeviceId(); }
    std::unique_ptr<platform::UsbPipe> OpenPipe(const std::string& pipeName, int* error) override {
        vm_->RefreshBehaviour();
        return printer_->OpenPipe(pipeName, error);
    }

  private:
    VirtualMachine* vm_;
    std::shared_ptr<VirtualPrinter> printer_;
};

VirtualMachine::VirtualMachine(std::string dir) : dir_(std::move(dir)) {}

VirtualMachine::~VirtualMachine() = default;

namespace {

// A failed stat gives mtime and size of -1, so a missing file's stamp differs from any real file's
// stamp.
struct FileStamp {
    long long mtimeNs = -1;
    long long size = -1;
    unsigned long long inode = 0;
};

FileStamp StampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    // Seconds and nanoseconds are joined into one nanosecond count. Size and inode also count, so
    // a rename over the file with the same mtime is still noticed.
    return {static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec,
            static_cast<long long>(st.st_size), static_cast<unsigned long long>(st.st_ino)};
}

}  // namespace

std::unique_ptr<VirtualMachine> VirtualMachine::Open(const std::string& dir, platform::Clock* clock,
                                                     std::string* error) {
    // The stamp is taken before the load. A write landing between the two then gives a newer file
    // than the stamp, and the next refresh reloads instead of missing the change.
    const FileStamp stamp = StampOf(MachineFile(dir));
    auto config = MachineConfig::Load(MachineFile(dir), error);
    if (!config)
        return nullptr;

    std::unique_ptr<VirtualMachine> vm(new VirtualMachine(dir));
    // Without a given clock, the machine makes and owns a steady clock, kept alive by ownClock_
    // for as long as the machine.
    if (!clock) {
        vm->ownClock_ = std::make_unique<platform::SteadyClock>();
        clock = vm->ownClock_.get();
    }
    vm->clock_ = clock;
    vm->config_ = *config;
    vm->stamp_ = Stamp{stamp.mtimeNs, stamp.size, stamp.inode};
    // Files half-written by a process killed earlier go before anything reads the folder.
    platform::RemoveStaleTempFiles(dir);
    vm->registry_ = std::make_unique<platform::Registry>(dir + "/" + kRegistryFile);
    vm->bus_ = std::make_unique<platform::virt::VirtualUsbBus>();

    // Each USB printer gets per-port wire log and offline-state files in the machine folder, plus
    // its own settings responder.
    for (const auto& r : config->usb) {
        VirtualPrinterConfig pc;
        pc.port = r.port;
        pc.usbId = r.usbId.empty() ? platform::virt::kDefaultUsbId : r.usbId;
        pc.serial = r.serial;
        pc.portNumber = r.PortNumber();
        pc.deviceId = r.deviceId.empty() ? DefaultDeviceId(r.modelFile) : r.deviceId;
        pc.wireLogPath = dir + "/wire-" + r.port + ".log";
        pc.offlineStatePath = dir + "/offline-" + r.port;
        pc.behaviour = r.behaviour;
        auto printer = VirtualPrinter::Create(pc, clock);
        printer->SetResponder(
            MakeSettingsResponder(ResponderSite{r.port, r.modelFile, r.serial, dir}));
        vm->printers_[r.port] = printer;
        // The bus sees the printer through HostedDevice, so every presence check and pipe open
        // refreshes behaviour first.
        vm->bus_->Attach(std::make_shared<HostedDevice>(vm.get(), printer));
    }
    std::vector<std::string> ports;
    for (const auto& r : config->parallel) {
        auto input =
            std::make_shared<ParallelInput>(r.port, clock, dir + "/wire-" + r.port + ".log");
        input->SetResponder(MakeSettingsResponder(ResponderSite{r.port, r.modelFile, "", dir}));
        // A port marked as refusing fails every delivery with EIO.
        if (r.refuses)
            input->RefuseDeliveries(EIO);
        vm->parallel_[r.port] = input;
        ports.push_back(r.port);
    }
    // The callback keeps a raw pointer to the machine. That is enough only because files_ is owned
    // by the same machine.
    VirtualMachine* self = vm.get();
    vm->files_ = std::make_unique<platform::virt::VirtualFiles>(
        dir, ports, [self](const std::string& port, const std::vector<uint8_t>& bytes) {
            auto input = self->Parallel(port);
            // A write to a port with no parallel input fails with ENOENT.
            return input ? input->Deliver(bytes) : ENOENT;
        });
    vm->system_ = std::make_unique<platform::virt::VirtualSystem>(clock, config->osFamily, dir);
    vm->spooler_ = std::make_unique<platform::virt::VirtualSpooler>(vm->registry_.get());

    // The platform context points every service at the machine's virtual ones, all owned by vm.
    platform::Platform& c = vm->context_;
    c.clock = clock;
    c.registry = vm->registry_.get();
    c.usb = vm->bus_.get();
    c.files = vm->files_.get();
    c.system = vm->system_.get();
    c.spooler = vm->spooler_.get();
    c.shell = &vm->shell_;
    c.stateDir = dir;
    c.logPath = dir + "/CorSlc32.log";
    return vm;
}

// Returns a copy under the lock, because RefreshBehaviour may replace config_ while a pipe is
// being opened.
MachineConfig VirtualMachine::Config() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return config_;
}

// The map is filled once in Open and never changed, so it is read without the lock. The port must
// match exactly, while Parallel normalises its port first.
std::shared_ptr<VirtualPrinter> VirtualMachine::Printer(const std::string& port) const {
    auto it = printers_.find(port);
    return it == printers_.end() ? nullptr : it->second;
}

std::shared_ptr<ParallelInput> VirtualMachine::Parallel(const std::string& port) const {
    auto it = parallel_.find(platform::virt::VirtualFiles::NormalisePort(port));
    return it == parallel_.end() ? nullptr : it->second;
}

// A name found both as a USB printer and as a parallel port gets the responder on both.
void VirtualMachine::SetResponder(const std::string& port,
                                  std::shared_ptr<SettingsResponder> responder) {
    if (auto p = Printer(port))
        p->SetResponder(responder);
    if (auto p = Parallel(port))
        p->SetResponder(responder);
}

// Writes the change to machine.ini, then reloads it and takes a new stamp. The machine's own write
// therefore does not look like an outside change to RefreshBehaviour. The running printer gets the
// change applied to its present behaviour.
bool VirtualMachine::SetBehaviour(const std::string& port, const BehaviourChange& change,
                                  std::string* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto printer = Printer(port);
    if (!printer) {
        if (error)
            *error = "the machine in " + dir_ + " has no USB printer on " + port;
        return false;
    }
    if (!SetPrinterBehaviour(dir_, port, change, error))
        return false;
    const FileStamp stamp = StampOf(MachineFile(dir_));
    if (auto fresh = MachineConfig::Load(MachineFile(dir_), error))
        config_ = *fresh;
    stamp_ = Stamp{stamp.mtimeNs, stamp.size, stamp.inode};
    printer->SetBehaviour(change.ApplyTo(printer->Behaviour()));
    return true;
}

// A stat on each call keeps the cost low when nothing changed. Only printers whose stored
// behaviour differs are updated, and a port listed in the file that was not opened has no printer
// and is passed over.
void VirtualMachine::RefreshBehaviour() {
    std::lock_guard<std::mutex> lock(mutex_);
    const FileStamp now = StampOf(MachineFile(dir_));
    const Stamp stamp{now.mtimeNs, now.size, now.inode};
    if (stamp == stamp_)
        return;
    auto fresh = MachineConfig::Load(MachineFile(dir_), nullptr);
    if (!fresh)
        return;  // a half-edited file: keep what runs now
    for (const auto& r : fresh->usb) {
        const UsbPrinterRecord* old = config_.FindUsb(r.port);
        auto printer = Printer(r.port);
        if (printer && (!old || !(old->behaviour == r.behaviour)))
            printer->SetBehaviour(r.behaviour);
    }
    // config_ and the stamp change only after a successful load, so a failed read is retried on
    // the next call.
    config_ = *fresh;
    stamp_ = stamp;
}

}  // namespace nalo::sim
