// The virtual machine: its folder as CreateVirtualMachine writes it (registry keys as the link and
// the discovery read them, spooler objects, machine.ini), the backends Open gives, and the
// printers' behaviour kept across opens.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/Clock.h"
#include "platform/virtual/VirtualUsbRegistry.h"
#include "sim/VirtualMachine.h"

namespace fs = std::filesystem;
using nalo::platform::FakeClock;
using nalo::platform::Registry;
using nalo::platform::RegStatus;
using nalo::platform::SpoolerObject;
using nalo::platform::UsbInterfaceClass;
using nalo::sim::BehaviourChange;
using nalo::sim::Bytes;
using nalo::sim::VirtualMachine;
using nalo::sim::VirtualMachineDescription;
namespace npa = nalo::sim::npa;
namespace sim = nalo::sim;
namespace virt = nalo::platform::virt;

namespace {

// The first printer's path under the printer interface class, with its serial in lower case.
// kDevicePath1 names the same device under the other class GUID. kPrinterPath2 is the serial-less
// second printer, whose path carries inst_2 where a serial would be.
const std::string kPrinterPath1 =
    "\\\\?\\usb#vid_043d&pid_0091#abc123#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
const std::string kDevicePath1 =
    "\\\\?\\usb#vid_043d&pid_0091#abc123#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
const std::string kPrinterPath2 =
    "\\\\?\\usb#vid_043d&pid_0091#inst_2#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";

// Owns a fresh folder that mkdtemp makes from the template by filling in the XXXXXX. The
// destructor removes the whole tree through the error_code overload, so a failed removal never
// throws during teardown.
struct TempDir {
    fs::path path;
    TempDir() {
        char tmpl[] = "/tmp/nalo-vm-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Reads the file's bytes unchanged in binary mode; a file that cannot be opened gives an empty
// string, which the tests then compare like any other content.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The serial-number rules of the printer search, as the link applies them to a device path.
std::string ModernFamilySerial(const std::string& path) {
    // A path with an inst_ marker has no serial. Otherwise the serial is the text between the
    // first '#' after the pid field and the next '#', or to the end. For kPrinterPath1,
    // '&pid_0091#abc123#{...' gives 'abc123'. Only the two spellings tested here are recognised.
    if (path.find("#Inst_") != std::string::npos || path.find("#inst_") != std::string::npos)
        return "";
    auto pid = path.find("&Pid_");
    if (pid == std::string::npos)
        pid = path.find("&pid_");
    if (pid == std::string::npos)
        return "";
    auto a = path.find('#', pid);
    if (a == std::string::npos)
        return "";
    auto b = path.find('#', a + 1);
    return path.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
}

// Forms the class subkey by turning each backslash of the device path into '#', the same shape the
// registry test expects for the printer key.
std::string OldFamilySerial(Registry& reg, const std::string& path) {
    std::string subkey = path;
    for (auto& c : subkey) {
        if (c == '\\')
            c = '#';
    }
    // Tries the printer class, then the device class. An instance string with an inst_ marker, or
    // one longer than 50 characters, ends the search at once with no serial. One without a PID
    // field, or whose serial part is empty, moves on to the next class. The serial is everything
    // after the first backslash that follows the PID field.
    for (const std::string& cls : {virt::PrinterClassKey(), virt::DeviceClassKey()}) {
        std::string instance;
        if (reg.ReadString(cls + "\\" + subkey, "DeviceInstance", instance) != RegStatus::Ok)
            continue;
        if (instance.find("Inst_") != std::string::npos ||
            instance.find("inst_") != std::string::npos ||
            instance.find("INST_") != std::string::npos || instance.size() > 50) {
            return "";
        }
        auto pid = instance.find("&PID_");
        if (pid == std::string::npos)
            pid = instance.find("&pid_");
        if (pid == std::string::npos)
            continue;
        auto slash = instance.find('\\', pid);
        std::string serial = slash == std::string::npos ? "" : instance.substr(slash + 1);
        if (!serial.empty())
            return serial;
    }
    return "";
}

// The port-to-device lookup of the printer search: "Port Number", "Linked", "SymbolicLink".
std::string SymbolicLinkOfPort(Registry& reg, uint32_t port) {
    // Walks the printer class subkeys by index until EnumSubKey stops returning Ok. A subkey with
    // another port number is skipped. A matching one that is not linked, or has no symbolic link,
    // is also skipped rather than ending the search, so a later subkey with the same number could
    // still answer. No match gives an empty string.
    std::string subkey;
    for (size_t i = 0; reg.EnumSubKey(virt::PrinterClassKey(), i, subkey) == RegStatus::Ok; ++i) {
        const std::string key = virt::PrinterClassKey() + "\\" + subkey;
        uint32_t number = 0, linked = 0;
        std::string link;
        if (reg.ReadDword(key + "\\#\\Device Parameters", "Port Number", number) != RegStatus::Ok ||
            number != port) {
            continue;
        }
        if (reg.ReadDword(key + "\\#\\Control", "Linked", linked) == RegStatus::Ok && linked == 1 &&
            reg.ReadString(key + "\\#", "SymbolicLink", link) == RegStatus::Ok) {
            return link;
        }
    }
    return "";
}

// A port of 0 lets CreateVirtualMachine pick the number, as PortNumbersFillInOrderAroundGivenOnes
// shows.
sim::UsbPrinterDescription Usb(const std::string& model, const std::string& serial, int port = 0) {
    sim::UsbPrinterDescription u;
    u.modelFile = model;
    u.serial = serial;
    u.portNumber = port;
    return u;
}

// value() throws on text that does not parse, which fails whichever test called it.
Bytes H(const std::string& hex) {
    return npa::ParseHex(hex).value();
}

class MachineTest : public ::testing::Test {
  protected:
    // Writes two model files: the corvane one lists two driver names and an empty OEM string, the
    // arvo one a single driver name. The machine folder is only named here. CreateVirtualMachine
    // makes it, and a refused description must leave it absent.
    void SetUp() override {
        corvane = (tmp.path / "corvane.ini").string();
        std::ofstream(corvane)
            << "[DriverNames]\nCorvane Q380\nCorvane Q380n\n\n[OEM]\nOEMString=\n";
        arvo = (tmp.path / "arvo.ini").string();
        std::ofstream(arvo) << "[DriverNames]\nArvo Laser Printer 3320dn\n[OEM]\nOEMString=Arvo\n";
        dir = (tmp.path / "vm").string();
    }

    // One maker's printer with a serial on USB001, one OEM printer without on USB002, LPT1.
    VirtualMachineDescription TwoPrintersAndLpt1() {
        VirtualMachineDescription machine;
        // With no port numbers given, the printers take USB001 and USB002 in list order.
        machine.usb.push_back(Usb(corvane, "ABC123"));
        machine.usb.push_back(Usb(arvo, ""));
        machine.parallel.push_back({"LPT1", corvane});
        return machine;
    }

    // Removed with its whole tree after each test, so every test starts from an empty folder.
    TempDir tmp;
    std::string corvane, arvo, dir;
    FakeClock clock;
};

TEST_F(MachineTest, RegistryHoldsThePortLinksAndSerialsAsThePrinterSearchReadsThem) {
    std::string error;
    ASSERT_TRUE(sim::CreateVirtualMachine(dir, TwoPrintersAndLpt1(), &error)) << error;
    Registry reg(dir + "/registry.reg");

    std::string name;
    // The first printer-class subkey is kPrinterPath1 in upper case with its backslashes turned
    // into '#'. The count of 2 shows that only the USB printers get class keys, not LPT1.
    ASSERT_EQ(reg.EnumSubKey(virt::PrinterClassKey(), 0, name), RegStatus::Ok);
    EXPECT_EQ(name, "##?#USB#VID_043D&PID_0091#ABC123#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}");
    EXPECT_EQ(reg.SubKeyCount(virt::PrinterClassKey()), 2u);

    // Ports 1 and 2 lead back to the two printers' symbolic links; port 3 has no printer and gives
    // an empty string.
    EXPECT_EQ(SymbolicLinkOfPort(reg, 1), kPrinterPath1);
    EXPECT_EQ(SymbolicLinkOfPort(reg, 2), kPrinterPath2);
    EXPECT_EQ(SymbolicLinkOfPort(reg, 3), "");

    // Both families' rules find the serial from the enumeration's paths (either class) and from
    // the symbolic link; the printer without one has none by either rule.
    for (const auto& path : {kPrinterPath1, kDevicePath1}) {
        EXPECT_EQ(ModernFamilySerial(path), "abc123") << path;
        EXPECT_EQ(OldFamilySerial(reg, path), "ABC123") << path;
    }
    // The printer on USB002 has no serial, so its path carries inst_2 and both rules find nothing.
    EXPECT_EQ(ModernFamilySerial(kPrinterPath2), "");
    EXPECT_EQ(OldFamilySerial(reg, kPrinterPath2), "");
}

TEST_F(MachineTest, SpoolerObjectsAsTheDiscoveryReadsThem) {
    auto machine = TwoPrintersAndLpt1();
    // Fields are given as subkey, name, driver, port. Here the subkey differs from the name, and
    // the object shares USB001 with the object generated for that printer.
    machine.spoolerObjects.push_back({"Office,Copy", "Office", "Corvane Q380n", "USB001"});
    // An empty subkey is filled from the name, as the 'Network' row below expects.
    machine.spoolerObjects.push_back({"", "Network", "Corvane Q380", "IP_10.0.0.9"});
    std::string error;
    ASSERT_TRUE(sim::CreateVirtualMachine(dir, machine, &error)) << error;
    auto vm = VirtualMachine::Open(dir, &clock, &error);
    ASSERT_TRUE(vm) << error;

    std::vector<SpoolerObject> objects;
    ASSERT_TRUE(vm->Context().spooler->ListPrinters(objects));
    struct Row {
        std::string subkey, driver, port, name;
    };
    // The machine's own objects come first, one per printer: USB ports in order, then the parallel
    // port. Each is named after its model's first driver name. LPT1's Corvane is the second object
    // with that name, so it becomes '(Copy 2)', and its port keeps the trailing colon. The
    // described objects follow in the order given.
    const std::vector<Row> expected = {
        {"Corvane Q380", "Corvane Q380", "USB001", "Corvane Q380"},
        {"Arvo Laser Printer 3320dn", "Arvo Laser Printer 3320dn", "USB002",
         "Arvo Laser Printer 3320dn"},
        {"Corvane Q380 (Copy 2)", "Corvane Q380", "LPT1:", "Corvane Q380 (Copy 2)"},
        {"Office,Copy", "Corvane Q380n", "USB001", "Office"},
        {"Network", "Corvane Q380", "IP_10.0.0.9", "Network"},
    };
    ASSERT_EQ(objects.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(objects[i].subkey, expected[i].subkey);
        EXPECT_TRUE(objects[i].openable && objects[i].hasDriver && objects[i].hasPort &&
                    objects[i].hasName);
        EXPECT_EQ(objects[i].driver, expected[i].driver);
        EXPECT_EQ(objects[i].port, expected[i].port);
        EXPECT_EQ(objects[i].name, expected[i].name);
    }
}

TEST_F(MachineTest, UsbBusServesThePrintersBehindTheirPaths) {
    std::string error;
    ASSERT_TRUE(sim::CreateVirtualMachine(dir, TwoPrintersAndLpt1(), &error)) << error;
    auto vm = VirtualMachine::Open(dir, &clock, &error);
    ASSERT_TRUE(vm) << error;
    auto& bus = *vm->Context().usb;
    EXPECT_TRUE(bus.UsesRegistryDeviceClasses());

    // Index 0 of each class is the first printer. The device class has no third entry because only
    // two USB printers exist.
    EXPECT_EQ(bus.EnumerateInterface(UsbInterfaceClass::Device, 0), kDevicePath1);
    EXPECT_EQ(bus.EnumerateInterface(UsbInterfaceClass::Printer, 0), kPrinterPath1);
    EXPECT_EQ(bus.EnumerateInterface(UsbInterfaceClass::Printer, 1), kPrinterPath2);
    EXPECT_FALSE(bus.EnumerateInterface(UsbInterfaceClass::Device, 2));
    EXPECT_TRUE(bus.CanOpen(kDevicePath1));
    // A path whose serial no printer has cannot be opened.
    EXPECT_FALSE(
        bus.CanOpen("\\\\?\\usb#vid_043d&pid_0091#zzz#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}"));

    // The 1284 ID with its two-byte length prefix (counting itself); both pass the recognised-
    // printer test by "Corvane" and by " NPAP,".
    const std::string id1 = "MFG:Corvane;CMD:NPAP,PCL,PJL;MODEL:Corvane Q380;CLS:PRINTER;";
    const std::string id2 =
        "MFG:Arvo;CMD:PJL, NPAP,PCL;MODEL:Arvo Laser Printer 3320dn;CLS:PRINTER;";
    // The first two bytes hold the length big-endian, counting themselves: the id1 text plus 2.
    auto raw = bus.DeviceIdRequest(kDevicePath1, 4096);
    ASSERT_TRUE(raw);
    EXPECT_EQ((*raw)[0] << 8 | (*raw)[1], static_cast<int>(id1.size() + 2));
    EXPECT_EQ(std::string(raw->begin() + 2, raw->end()), id1);
    raw = bus.DeviceIdRequest(kPrinterPath2, 4096);
    ASSERT_TRUE(raw);
    EXPECT_EQ(std::string(raw->begin() + 2, raw->end()), id2);
    // A capacity of 10 cuts the answer to its first 10 bytes, prefix included.
    raw = bus.DeviceIdRequest(kPrinterPath2, 10);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->size(), 10u);

    // Either class's path leads to the same printer.
    int err = 0;
    // The write pipe opens through the device-class path and the read pipe through the
    // printer-class path. The reply arriving on the second shows that both reach one printer.
    auto out = bus.OpenPipe(kDevicePath1, "PIPE00", &err);
    auto in = bus.OpenPipe(kPrinterPath1, "PIPE01", &err);
    ASSERT_TRUE(out && in);
    Bytes request(npa::kStartPacket.begin(), npa::kStartPacket.end());
    for (uint8_t b : H("A5 0004 50 E0 03 40"))
        request.push_back(b);
    size_t written = 0;
    ASSERT_EQ(out->Write(request.data(), request.size(), &written), 0);
    uint8_t buf[32];
    long n = in->Read(buf, sizeof buf);
    ASSERT_GT(n, 0);
    // The registration comes back with flags 40 in place of the request's 50, and the rest of the
    // packet is unchanged.
    EXPECT_EQ(npa::Hex(buf, static_cast<size_t>(n)), "A5 00 04 40 E0 03 40");
    // Only USB001 saw traffic. It logs each received packet as a 'recv' line in its own wire log
    // inside the machine folder.
    EXPECT_EQ(vm->Printer("USB001")->ReceivedCommands().size(), 1u);
    EXPECT_TRUE(vm->Printer("USB002")->WireRecord().empty());
    EXPECT_NE(ReadAll(dir + "/wire-USB001.log").find("recv A5 00 04 50 E0 03 40"),
              std::string::npos);
    // The parallel port is not on the USB bus at all.
    EXPECT_FALSE(bus.OpenPipe("LPT1", "PIPE00", &err));
}

TEST_F(MachineTest, ContextIsTheMachinesOwn) {
    auto machine = TwoPrintersAndLpt1();
    machine.osFamily = 1;
    std::string error;
    ASSERT_TRUE(sim::CreateVirtualMachine(dir, machine, &error)) << error;
    auto vm = VirtualMachine::Open(dir, &clock, &error);
    ASSERT_TRUE(vm) << error;
    const auto& c = vm->Context();
    EXPECT_EQ(c.clock, &clock);
    EXPECT_EQ(c.stateDir, dir);
    EXPECT_EQ(c.logPath, dir + "/CorSlc32.log");
    EXPECT_EQ(c.registry->FilePath(), dir + "/registry.reg");
    EXPECT_EQ(c.files->TempDirectory(), dir + "/tmp");
    EXPECT_TRUE(fs::is_directory(dir + "/tmp"));
    EXPECT_EQ(c.system->OsFamily(), 1);
    EXPECT_EQ(c.system->DocumentsFolder(), dir);
    // 3 h 25 min 7 s is 12,307,000 ms. Added to the fake clock's 1000 ms start, the time of day
    // reads 03:25:08.
    clock.Advance(3 * 3600 * 1000 + 25 * 60 * 1000 + 7 * 1000);
    EXPECT_EQ(c.system->TimeOfDay(), "03:25:08");  // the fake clock starts at 1000 ms
    EXPECT_EQ(c.system->TickCount(), static_cast<long>(clock.NowMs()));
    // The shell only records the request, joined as folder/file, in vm->Shell().opened.
    EXPECT_TRUE(c.shell->Open("index.html", "help"));
    EXPECT_EQ(vm->Shell().opened, (std::vector<std::string>{"help/index.html"}));
}

TEST_F(MachineTest, CopyToParallelPortFeedsItsInputAndKeepsADeliveryFile) {
    std::string error;
    ASSERT_TRUE(sim::CreateVirtualMachine(dir, TwoPrintersAndLpt1(), &error)) << error;
    auto vm = VirtualMachine::Open(dir, &clock, &error);
    ASSERT_TRUE(vm) << error;
    auto& files = *vm->Context().files;

    // 19 start-packet bytes plus the 9-byte request make a 28-byte file, which is why the second
    // delivery starts at offset 28.
    Bytes offline(npa::kStartPacket.begin(), npa::kStartPacket.end());
    for (uint8_t b : H("A5 0006 40 E0 E7 0C 01 00"))
        offline.push_back(b);
    const std::string file = files.TempDirectory() + "/offline.npa";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(offline.data()),
               static_cast<std::streamsize>(offline.size()));
    // Port names match without regard to case, with or without the trailing colon. An unknown port
    // and a missing source file both give ENOENT and deliver nothing.
    EXPECT_EQ(files.CopyToPort(file, "LPT1:"), 0);
    EXPECT_EQ(files.CopyToPort(file, "lpt1"), 0);
    EXPECT_EQ(files.CopyToPort(file, "LPT2"), ENOENT);
    EXPECT_EQ(files.CopyToPort(dir + "/missing.npa", "LPT1"), ENOENT);

    auto report = vm->Parallel("LPT1")->Report();
    // The two successful copies give two deliveries and two commands, and the offline request took
    // effect. The delivery file holds both copies back to back.
    EXPECT_EQ(report.deliveryOffsets, (std::vector<uint64_t>{0, 28}));
    EXPECT_EQ(report.commands.size(), 2u);
    EXPECT_TRUE(report.offline);
    const std::string delivered = ReadAll(dir + "/delivery-LPT1.bin");
    EXPECT_EQ(delivered, std::string(offline.begin(), offline.end()) +
                             std::string(offline.begin(), offline.end()));

    // Removing a DOS device is only recorded: in the machine, and as a line in dos-devices.log.
    files.RemoveDosDevice("CORVANE_LPT1");
    EXPECT_EQ(vm->Files().RemovedDosDevices(), (std::vector<std::string>{"CORVANE_LPT1"}));
    EXPECT_EQ(ReadAll(dir + "/dos-devices.log"), "removed CORVANE_LPT1\n");
}

TEST_F(MachineTest, BehaviourIsKeptAcrossOpensAndTakenUpWhileOpen) {
    auto machine = TwoPrintersAndLpt1();
    // Set in the description, these values are written into the machine folder and read back on
    // each Open.
    machine.usb[0].behaviour.latencyMs = 5;
    machine.usb[0].behaviour.faults = sim::kFaultSplit;
    std::string error;
    ASSERT_TRUE(sim::CreateVirtualMachine(dir, machine, &error)) << error;
    {
        auto vm = VirtualMachine::Open(dir, &clock, &error);
        ASSERT_TRUE(vm) << error;
        EXPECT_EQ(vm->Printer("USB001")->Behaviour().latencyMs, 5u);
        EXPECT_EQ(vm->Printer("USB001")->Behaviour().faults, sim::kFaultSplit);
        BehaviourChange change;
        change.addFaults = sim::kFaultGarbage;
        change.alertFirst = true;
        change.modelCode = '5';
        // SetBehaviour on an open machine applies at once and is also stored, as the reopened
        // machine shows below.
        ASSERT_TRUE(vm->SetBehaviour("USB002", change, &error)) << error;
        EXPECT_EQ(vm->Printer("USB002")->Behaviour().faults, sim::kFaultGarbage);  // at once
    }
    // Changes the stored behaviour while no machine is open. The reopened machine shows latency
    // 40, with NoAnswer in place of the split switch.
    ASSERT_TRUE(sim::SetPrinterBehaviour(dir, "USB001", 40, sim::kFaultNoAnswer, true, &error));

    auto vm = VirtualMachine::Open(dir, &clock, &error);
    ASSERT_TRUE(vm) << error;
    auto b1 = vm->Printer("USB001")->Behaviour();
    EXPECT_EQ(b1.latencyMs, 40u);
    EXPECT_EQ(b1.faults, sim::kFaultNoAnswer);
    auto b2 = vm->Printer("USB002")->Behaviour();
    EXPECT_EQ(b2.faults, sim::kFaultGarbage);
    EXPECT_TRUE(b2.alertFirst);
    EXPECT_EQ(b2.modelCode, '5');

    // A change made by another process reaches the open machine at the next pipe open.
    ASSERT_TRUE(
        sim::SetPrinterBehaviour(dir, "USB001", std::nullopt, sim::kFaultVanish, true, &error));
    // The stored change is not taken up yet: the printer keeps NoAnswer until a pipe is opened.
    EXPECT_EQ(vm->Printer("USB001")->Behaviour().faults, sim::kFaultNoAnswer);
    int err = 0;
    EXPECT_TRUE(vm->Context().usb->OpenPipe(kPrinterPath1, "PIPE01", &err));
    EXPECT_EQ(vm->Printer("USB001")->Behaviour().faults, sim::kFaultVanish);
    // Passing nullopt for the latency left the stored 40 in place.
    EXPECT_EQ(vm->Printer("USB001")->Behaviour().latencyMs, 40u);

    // Only USB printers have a stored behaviour. A parallel port is refused with this message, and
    // a port with no printer is refused as well.
    EXPECT_FALSE(sim::SetPrinterBehaviour(dir, "LPT1", 1, 0, false, &error));
    EXPECT_EQ(error, "LPT1 is a parallel port; only USB printers have a behaviour");
    EXPECT_FALSE(sim::SetPrinterBehaviour(dir, "USB009", 1, 0, false, &error));
}

TEST_F(MachineTest, VanishedPrinterLeavesTheBusUntilCleared) {
    std::string error;
    ASSERT_TRUE(sim::CreateVirtualMachine(dir, TwoPrintersAndLpt1(), &error)) << error;
    auto vm = VirtualMachine::Open(dir, &clock, &error);
    ASSERT_TRUE(vm) << error;
    BehaviourChange vanish;
    vanish.addFaults = sim::kFaultVanish;
    // The vanish switch goes on USB001 only; USB002 stays on the bus.
    ASSERT_TRUE(vm->SetBehaviour("USB001", vanish, &error));
    int err = 0;
    auto in = vm->Context().usb->OpenPipe(kPrinterPath1, "PIPE01", &err);
    ASSERT_TRUE(in);
    uint8_t buf[32];
    // The pipe still opens, but its first read finds the printer gone.
    EXPECT_EQ(in->Read(buf, sizeof buf), -ENODEV);
    // Once gone, USB001 leaves the enumeration, so USB002's path moves to index 0 and index 1 is
    // empty. USB001's device ID and any new pipe are refused, the pipe with ENODEV.
    EXPECT_EQ(vm->Context().usb->EnumerateInterface(UsbInterfaceClass::Printer, 0), kPrinterPath2);
    EXPECT_FALSE(vm->Context().usb->EnumerateInterface(UsbInterfaceClass::Printer, 1));
    EXPECT_FALSE(vm->Context().usb->DeviceIdRequest(kPrinterPath1, 4096));
    EXPECT_FALSE(vm->Context().usb->OpenPipe(kPrinterPath1, "PIPE00", &err));
    EXPECT_EQ(err, ENODEV);

    BehaviourChange back;
    back.removeFaults = sim::kFaultVanish;
    // Removing the switch brings USB001 back ahead of USB002.
    ASSERT_TRUE(vm->SetBehaviour("USB001", back, &error));
    EXPECT_EQ(vm->Context().usb->EnumerateInterface(UsbInterfaceClass::Printer, 0), kPrinterPath1);
}

// One refused description. change edits the working two-printer machine and is given the corvane
// model path; errorPart must appear in the error text.
struct RefusedCase {
    const char* name;
    std::function<void(VirtualMachineDescription&, const std::string& model)> change;
    const char* errorPart;
};

class RefusedDescriptions : public MachineTest,
                            public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedDescriptions, WriteNothing) {
    auto machine = TwoPrintersAndLpt1();
    GetParam().change(machine, corvane);
    std::string error;
    EXPECT_FALSE(sim::CreateVirtualMachine(dir, machine, &error));
    EXPECT_NE(error.find(GetParam().errorPart), std::string::npos) << error;
    // A refused description leaves no machine folder behind at all.
    EXPECT_FALSE(fs::exists(dir));
}

INSTANTIATE_TEST_SUITE_P(
    Machine, RefusedDescriptions,
    ::testing::Values(RefusedCase{"MissingModelFile",
                                  [](VirtualMachineDescription& s, const std::string&) {
                                      // A model file that cannot be read.
                                      s.usb[1].modelFile = "/nonexistent/x.ini";
                                  },
                                  "cannot be read"},
                      RefusedCase{"SerialWithHash",
                                  [](VirtualMachineDescription& s, const std::string&) {
                                      // A '#' in a serial, the character that separates a device
                                      // path's fields.
                                      s.usb[0].serial = "AB#1";
                                  },
                                  "serial number 'AB#1'"},
                      RefusedCase{"SamePortTwice",
                                  [](VirtualMachineDescription& s, const std::string&) {
                                      // Two printers given the same port number.
                                      s.usb[0].portNumber = 3;
                                      s.usb[1].portNumber = 3;
                                  },
                                  "USB003 given twice"},
                      RefusedCase{"NotAParallelPort",
                                  [](VirtualMachineDescription& s, const std::string&) {
                                      // A parallel entry whose port is not an LPT name.
                                      s.parallel[0].port = "COM1";
                                  },
                                  "'COM1' is not a parallel port"},
                      RefusedCase{"ParallelPortTwice",
                                  [](VirtualMachineDescription& s, const std::string& m) {
                                      // A second parallel printer on LPT1.
                                      s.parallel.push_back({"LPT1", m});
                                  },
                                  "LPT1 given twice"},
                      RefusedCase{"ModelWithoutDriverNames",
                                  [](VirtualMachineDescription& s, const std::string& m) {
                                      // A model file that exists but has no [DriverNames] section,
                                      // written beside the corvane file.
                                      std::string bare = fs::path(m).parent_path() / "bare.ini";
                                      std::ofstream(bare) << "[OEM]\nOEMString=\n";
                                      s.usb[0].modelFile = bare;
                                  },
                                  "has no [DriverNames]"},
                      RefusedCase{
                          "SpoolerObjectTwice",
                          [](VirtualMachineDescription& s, const std::string&) {
                              // A described object with the same name as the object generated for
                              // USB001's printer.
                              s.spoolerObjects.push_back({"", "Corvane Q380", "X", "USB001"});
                          },
                          "spooler object 'Corvane Q380' given twice"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST_F(MachineTest, ExistingMachineIsNotOverwritten) {
    std::string error;
    ASSERT_TRUE(sim::CreateVirtualMachine(dir, TwoPrintersAndLpt1(), &error)) << error;
    // Kept to show that a refused second create leaves machine.ini byte for byte as it was.
    const std::string before = ReadAll(dir + "/machine.ini");
    VirtualMachineDescription other;
    // Even an empty description is refused for a folder that already holds a machine.
    EXPECT_FALSE(sim::CreateVirtualMachine(dir, other, &error));
    EXPECT_NE(error.find("already holds a virtual machine"), std::string::npos);
    EXPECT_EQ(ReadAll(dir + "/machine.ini"), before);
}

TEST_F(MachineTest, PortNumbersFillInOrderAroundGivenOnes) {
    VirtualMachineDescription machine;
    // The given numbers 1 and 10 are reserved first. The others take the lowest free number in
    // list order: A1 gets 2, the serial-less printer 3. The config keeps the description's order.
    machine.usb = {Usb(corvane, "A1"), Usb(corvane, "A2", 1), Usb(corvane, "A3", 10),
                   Usb(corvane, "")};
    std::string error;
    ASSERT_TRUE(sim::CreateVirtualMachine(dir, machine, &error)) << error;
    auto vm = VirtualMachine::Open(dir, &clock, &error);
    ASSERT_TRUE(vm) << error;
    std::vector<std::string> ports;
    for (const auto& r : vm->Config().usb)
        ports.push_back(r.port + "=" + r.serial);
    EXPECT_EQ(ports, (std::vector<std::string>{"USB002=A1", "USB001=A2", "USB010=A3", "USB003="}));
    Registry reg(dir + "/registry.reg");
    // The serial appears in lower case in the path. The serial-less printer on USB003 gets inst_3,
    // taken from its port number.
    EXPECT_EQ(SymbolicLinkOfPort(reg, 10),
              "\\\\?\\usb#vid_043d&pid_0091#a3#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}");
    EXPECT_EQ(SymbolicLinkOfPort(reg, 3),
              "\\\\?\\usb#vid_043d&pid_0091#inst_3#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}");
}

TEST_F(MachineTest, HandEditedMachineFileWithUnknownFaultIsRefusedWhenOpened) {
    std::string error;
    ASSERT_TRUE(sim::CreateVirtualMachine(dir, TwoPrintersAndLpt1(), &error)) << error;
    // Inserting 'slow' after the first 'Faults=' makes an unknown fault name. Creation never sees
    // this edit, so Open must refuse the file and name the value.
    std::string text = ReadAll(dir + "/machine.ini");
    auto at = text.find("Faults=");
    text.insert(at + 7, "slow");
    std::ofstream(dir + "/machine.ini") << text;
    EXPECT_FALSE(VirtualMachine::Open(dir, &clock, &error));
    EXPECT_NE(error.find("unknown fault 'slow'"), std::string::npos) << error;
}

}  // namespace
