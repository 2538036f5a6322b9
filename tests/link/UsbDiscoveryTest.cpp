// USB discovery: the custom port name built from model and serial number on both sides, both
// serial-number rules, the registry's port-to-interface link, and the printer search itself.
#include <gtest/gtest.h>

#include "link/LinkFixture.h"
#include "link/LinkState.h"
#include "link/UsbDiscovery.h"

namespace nalo::link::testing {
namespace {

using platform::UsbInterfaceClass;

// Trailing segment shared by every path and link built here, so two paths differ only in the
// serial segment between the product id and this class part.
const std::string kPrinterClass = "{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
// Recognised through its "MFG:Corvane" mark; kIdOther carries none of the marks tested in
// RecognisedPrinter, so the search leaves it out.
const std::string kIdX1 = "MFG:Corvane;MODEL:Corvane X1;CMD:NPAP,PCL;";
const std::string kIdOther = "MFG:Other;MODEL:Other 9;CMD:PCL;";

// Lower-case spelling the bus enumeration reports; the segment after "pid_0091#" is what
// SerialFromDevicePath returns, so PathWithSerial("abc123") yields serial "abc123".
std::string PathWithSerial(const std::string& serial) {
    return R"(\\?\usb#vid_043d&pid_0091#)" + serial + "#" + kPrinterClass;
}
// The form the registry's symbolic links take: upper-case vendor part, "&Pid_".
std::string LinkWithSerial(const std::string& serial) {
    return R"(\\?\USB#Vid_043d&Pid_0091#)" + serial + "#" + kPrinterClass;
}
// An "inst_" segment is not taken as a serial, so two such printers share the custom name
// "usb-corvane_x1" and cannot be told apart.
std::string PathWithoutSerial(int n) {
    return R"(\\?\usb#vid_043d&pid_0091#inst_)" + std::to_string(n) + "#" + kPrinterClass;
}

// Lower-cases model and serial, turns spaces into underscores and puts the serial in parentheses;
// an empty serial drops the parentheses too.
TEST(CustomPortName, ModelAndSerialLowerCaseSpacesAsUnderscores) {
    EXPECT_EQ(BuildCustomPortName("Corvane X1", "ABC123"), "usb-corvane_x1(abc123)");
    EXPECT_EQ(BuildCustomPortName("Corvane X1", ""), "usb-corvane_x1");
    EXPECT_EQ(BuildCustomPortName("CN 40 Pro", "Q 7"), "usb-cn_40_pro(q_7)");
}

// GetModelField returns 0 when the key is present and 1 when it is not; the key match is
// case-sensitive and a key with no colon still counts as present with an empty value.
TEST(ModelField, ValueRunsFromPastTheColonToTheNextSemicolon) {
    struct {
        std::string id;
        size_t capacity;
        int result;
        std::string value;
    } cases[] = {
        {kIdX1, 256, 0, "Corvane X1"},
        {"MFG:Corvane;MODEL:Corvane X1", 256, 0, "Corvane X1"},  // no ";": to the end
        {"MFG:Corvane;MODEL:", 256, 0, ""},
        {"MFG:Corvane;MODEL", 256, 0, ""},
        {"MFG:Corvane;MDL:X1;", 256, 1, ""},
        {"MFG:Corvane;model:X1;", 256, 1, ""},  // case-sensitive
        {kIdX1, 7, 0, "Corvane"},
    };
    for (const auto& c : cases) {
        std::string value;
        size_t full = 0;
        // value is a fresh string each round, so a failing case shows that nothing is written on a
        // missing key.
        EXPECT_EQ(GetModelField(c.id, "MODEL", c.capacity, value, &full), c.result) << c.id;
        EXPECT_EQ(value, c.value) << c.id;
    }
    std::string value;
    size_t full = 0;
    // Capacity 7 cuts the value to "Corvane", while *full reports the length of the whole value
    // "Corvane X1", which is 10.
    GetModelField(kIdX1, "MODEL", 7, value, &full);
    EXPECT_EQ(full, 10u);  // the uncut length is reported
}

// NPAP is accepted after ", " but not after a bare comma; CNPAP and ZEVERI00 are accepted all
// upper-case, all lower-case or with only the first letter upper-case, and mixed case elsewhere
// fails.
TEST(RecognisedPrinter, MarksCompareCaseSensitively) {
    struct {
        const char* id;
        bool recognised;
    } cases[] = {
        {"MFG:Corvane;MODEL:X;", true}, {"MFG:CORVANE;MODEL:X;", false},
        {"CMD:CNPAP;", true},           {"CMD:cnpap;", true},
        {"CMD:Cnpap;", true},           {"CMD:cNpap;", false},
        {"CMD:PCL, NPAP,PS;", true},    {"CMD:PCL, NPAP;", true},
        {"CMD:PCL,NPAP;", false},       {"MODEL:ZEVERI00;", true},
        {"MODEL:zeveri00;", true},      {"MODEL:Zeveri00;", true},
        {"MODEL:ZeVeri00;", false},     {kIdOther.c_str(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsRecognisedPrinter(c.id), c.recognised) << c.id;
}

// The marker is "pid_0091#" or "Pid_0091#"; "PID_0091" is not one. The serial keeps its case and
// must be a non-empty segment followed by another "#". Segments starting "inst_" or "Inst_" give
// no serial.
TEST(SerialRules, ModernFamilyTakesThePathSegmentAfterTheProductId) {
    struct {
        std::string path;
        std::string serial;
    } cases[] = {
        {R"(\\?\usb#vid_043d&pid_0091#abc123#{class})", "abc123"},
        {R"(\\?\USB#Vid_043d&Pid_0091#ABC123#{class})", "ABC123"},
        {R"(\\?\usb#vid_043d&pid_0091#Inst_0#{class})", ""},
        {R"(\\?\usb#vid_043d&pid_0091#inst_0#{class})", ""},
        {R"(\\?\usb#vid_043d&PID_0091#abc123#{class})", ""},  // no marker it knows
        {R"(\\?\usb#vid_043d&pid_0091)", ""},
        {R"(\\?\usb#vid_043d&pid_0091#abc123)", ""},
        {R"(\\?\usb#vid_043d&pid_0091##{class})", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SerialFromDevicePath(c.path), c.serial) << c.path;
}

class SerialFromRegistry : public LinkTest {
  protected:
    void SetInstance(const std::string& classKey, const std::string& path,
                     const std::string& value) {
        // Each backslash becomes '#', so the whole path is stored as one subkey name instead of
        // being split into a chain of keys by the separator in the key string.
        std::string subkey = path;
        for (char& ch : subkey) {
            if (ch == '\\')
                ch = '#';
        }
        SetString(machine.registry, classKey + "\\" + subkey, "DeviceInstance", value);
    }
};

// The printer-class key is read first. When its value gives no serial, such as one with an inst_
// part, the device-class value is used.
TEST_F(SerialFromRegistry, OldFamilyReadsTheDeviceInstance) {
    struct {
        // The 36-character serial case fails on the whole value: the 22-character prefix plus 36
        // characters is 58, more than 50.
        const char* printerValue;  // under the printer class key (nullptr: none)
        const char* deviceValue;   // under the device class key (nullptr: none)
        std::string serial;
    } cases[] = {
        {R"(USB\VID_043D&PID_0091\ABC123)", nullptr, "ABC123"},
        {R"(USB\VID_043D&pid_0091\abc123)", nullptr, "abc123"},
        {R"(USB\VID_043D&PID_0091\6&INST_0)", nullptr, ""},
        {R"(USB\VID_043D&PID_0091\6&Inst_0)", nullptr, ""},
        {R"(USB\VID_043D&PID_0091\ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789)", nullptr, ""},  // > 50
        {R"(USB\VID_043D&Pid_0091\ABC123)", nullptr, ""},
        {nullptr, R"(USB\VID_043D&PID_0091\XYZ9)", "XYZ9"},
        {R"(USB\VID_043D&PID_0091\6&inst_1)", R"(USB\VID_043D&PID_0091\XYZ9)", "XYZ9"},
        {nullptr, nullptr, ""},
    };
    // A single path is used for every case. Its segment is not a serial by the path rule, so only
    // the DeviceInstance values can supply one.
    const std::string path = R"(\\?\usb#vid_043d&pid_0091#6&1c2e&0#)" + kPrinterClass;
    for (const auto& c : cases) {
        // Both class keys are cleared each round so that values from the previous case cannot
        // answer this one.
        machine.registry.DeleteKey(kPrinterClassKey);
        machine.registry.DeleteKey(kDeviceClassKey);
        if (c.printerValue)
            SetInstance(kPrinterClassKey, path, c.printerValue);
        if (c.deviceValue)
            SetInstance(kDeviceClassKey, path, c.deviceValue);
        EXPECT_EQ(SerialFromDeviceInstance(machine.registry, path), c.serial)
            << (c.printerValue ? c.printerValue : "-") << " / "
            << (c.deviceValue ? c.deviceValue : "-");
    }
}

// The DeviceClasses layout: one subkey per printer interface, "#\Device Parameters" with
// "Port Number", "#\Control" with "Linked", "#" with "SymbolicLink".
class RegistryLink : public LinkTest {
  protected:
    // Writes the three values the registry lookup reads, under a subkey named from the link with
    // backslashes turned into '#'.
    void AddInterface(const std::string& link, uint32_t portNumber, uint32_t linked) {
        std::string subkey = link;
        for (char& ch : subkey) {
            if (ch == '\\')
                ch = '#';
        }
        std::string base = std::string(kPrinterClassKey) + "\\" + subkey + "\\#";
        SetDword(machine.registry, base + "\\Device Parameters", "Port Number", portNumber);
        SetDword(machine.registry, base + "\\Control", "Linked", linked);
        SetString(machine.registry, base, "SymbolicLink", link);
    }
};

// The port name's digits give the port number, so USB010 means 10. Of the two interfaces with port
// number 10, the one with Linked 0 is passed over.
TEST_F(RegistryLink, PortNumberAndLinkedSelectTheSymbolicLink) {
    AddInterface(LinkWithSerial("A1"), 1, 1);
    AddInterface(LinkWithSerial("B2"), 10, 0);  // not linked
    AddInterface(LinkWithSerial("C3"), 10, 1);
    // Level 2 is needed for the "matched" and "returning API_FAIL" lines checked below to reach
    // the log.
    SetLoggingLevel(2);
    SlcInit();
    struct {
        const char* port;
        int result;
        std::string link;
    } cases[] = {
        {"USB001", 1, LinkWithSerial("A1")},
        {"USB010", 1, LinkWithSerial("C3")},
        {"USB002", 0, ""},
    };
    for (const auto& c : cases) {
        std::string link;
        // A match returns 1 with the link filled in. USB002 has no interface with port number 2,
        // so the result is 0 and link stays empty.
        EXPECT_EQ(UsbGetSymbolicNameFromRegistry(c.port, link), c.result) << c.port;
        EXPECT_EQ(link, c.link) << c.port;
    }
    std::string log = ReadText(machine.LogPath());
    EXPECT_NE(log.find("UsbGetSymbolicNameFromRegistry(): portNumber:10 matched\n"),
              std::string::npos);
    EXPECT_NE(log.find("UsbGetSymbolicNameFromRegistry(): sysPortName:USB002 returning API_FAIL\n"),
              std::string::npos);
}

using DeviceIdString = LinkTest;

// The raw data starts with a two-byte length that is skipped; count is the ID length plus one for
// the terminator.
TEST_F(DeviceIdString, SkipsTheLengthPrefixAndCountsTheTerminator) {
    SlcInit();
    machine.usb.Add(UsbInterfaceClass::Device, 0, "dev0", kIdX1);
    std::string id;
    size_t count = 0;
    ASSERT_TRUE(GetUsbDeviceIdString("dev0", id, count));
    EXPECT_EQ(id, kIdX1);
    EXPECT_EQ(count, kIdX1.size() + 1);
    // A prefix that does not agree with the data is not trusted: the bytes returned count.
    machine.usb.At("dev0").deviceIdRaw = Concat({Hex("0002"), Bytes{'A', 'B', 'C'}});
    // The prefix claims 2 bytes but 3 follow, and all three are returned.
    ASSERT_TRUE(GetUsbDeviceIdString("dev0", id, count));
    EXPECT_EQ(id, "ABC");
    // A single byte is shorter than the prefix, yet the call succeeds with an empty ID.
    machine.usb.At("dev0").deviceIdRaw = Bytes{0x00};
    ASSERT_TRUE(GetUsbDeviceIdString("dev0", id, count));
    EXPECT_EQ(id, "");
    count = 77;
    // An unknown interface fails and leaves count untouched, which the sentinel 77 shows.
    EXPECT_FALSE(GetUsbDeviceIdString("missing", id, count));
    EXPECT_EQ(count, 77u);
}

// The printer search, through SlcOpenPort.
class PrinterSearch : public LinkTest {
  protected:
    // Defaults to a recognised Corvane X1 in the device class, the class searched first.
    std::shared_ptr<FakePrinter> AddPrinter(int index, const std::string& path,
                                            const std::string& id = kIdX1,
                                            UsbInterfaceClass cls = UsbInterfaceClass::Device) {
        return machine.usb.Add(cls, index, path, id);
    }
    void LinkPort(const std::string& port, const std::string& path) {
        // The fake resolves the port's symbolic link to this path. The search compares the path's
        // custom name with that of each enumerated interface.
        machine.usb.portLinks[port] = path;
    }
};

TEST_F(PrinterSearch, FindsTheInterfaceWhoseCustomNameMatchesThePort) {
    SetLoggingLevel(3);
    // The match is at index 5, yet the enumeration runs on to index 126, as the count of 127 below
    // shows.
    AddPrinter(5, PathWithSerial("abc123"));
    LinkPort("USB001", PathWithSerial("abc123"));
    ASSERT_EQ(SlcOpenPort("USB001"), SLC_OK);
    EXPECT_EQ(LinkState().DevicePath(), PathWithSerial("abc123"));
    EXPECT_EQ(LinkState().usbDeviceId, kIdX1);
    // Opening the port finds the device path and its ID but keeps no handle open.
    EXPECT_EQ(LinkState().portHandle, -1);
    // All 127 indexes of the device class, none of the printer class.
    auto enumerated = machine.usb.Enumerated();
    ASSERT_EQ(enumerated.size(), 127u);
    EXPECT_EQ(enumerated.back(), std::make_pair(UsbInterfaceClass::Device, 126));
    std::string log = ReadText(machine.LogPath());
    for (const std::string& line : {
             std::string("SlcOpenPort(USB) - found device at 5\n"),
             std::string("SlcOpenPort(USB) - after loop, bFound=true\n"),
             std::string("SlcOpenPort(USB) - pCustomPortName=usb-corvane_x1(abc123), "
                         "numPortsFound=1\n"),
             "SlcOpenPort(USB) - found port usb-corvane_x1(abc123), device path is " +
                 PathWithSerial("abc123") + "\n",
             std::string("SlcOpenPort(USB001) - returning 0\n"),
         }) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
}

TEST_F(PrinterSearch, PrinterClassIsSearchedOnlyWhenTheDeviceClassIsEmpty) {
    // With the device class empty, all 127 printer-class indexes are scanned after it, 254 in all.
    AddPrinter(0, PathWithSerial("p1"), kIdX1, UsbInterfaceClass::Printer);
    LinkPort("USB001", PathWithSerial("p1"));
    ASSERT_EQ(SlcOpenPort("USB001"), SLC_OK);
    EXPECT_EQ(machine.usb.Enumerated().size(), 254u);

    // An unrecognised interface in the device class still counts as found.
    machine.usb.Add(UsbInterfaceClass::Device, 3, "other", kIdOther);
    EXPECT_EQ(SlcOpenPort("USB001"), SLC_OPEN_FAIL);
    EXPECT_EQ(machine.usb.Enumerated().size(), 254u + 127u);
}

TEST_F(PrinterSearch, TwoIdenticalPrintersWithoutSerialGiveTheFirst) {
    // Both have the custom name "usb-corvane_x1"; the port links to the second, but the first
    // match at index 2 wins.
    AddPrinter(2, PathWithoutSerial(1));
    AddPrinter(7, PathWithoutSerial(2));
    LinkPort("USB002", PathWithoutSerial(2));
    ASSERT_EQ(SlcOpenPort("USB002"), SLC_OK);
    EXPECT_EQ(LinkState().DevicePath(), PathWithoutSerial(1));
}

// The serials give distinct names "usb-corvane_x1(a1)" and "usb-corvane_x1(b2)"; opening in
// reverse order shows the choice does not depend on a previous open.
TEST_F(PrinterSearch, SerialNumbersTellIdenticalModelsApart) {
    AddPrinter(0, PathWithSerial("A1"));
    AddPrinter(1, PathWithSerial("B2"));
    LinkPort("USB001", PathWithSerial("A1"));
    LinkPort("USB002", PathWithSerial("B2"));
    ASSERT_EQ(SlcOpenPort("USB002"), SLC_OK);
    EXPECT_EQ(LinkState().DevicePath(), PathWithSerial("B2"));
    ASSERT_EQ(SlcOpenPort("USB001"), SLC_OK);
    EXPECT_EQ(LinkState().DevicePath(), PathWithSerial("A1"));
}

TEST_F(PrinterSearch, RegistrySideUsesTheDeviceClassesKeys) {
    machine.usb.usesRegistry = true;
    AddPrinter(0, PathWithSerial("abc123"));
    AddPrinter(1, PathWithSerial("zz9"));
    // The symbolic link is another spelling of the interface's path.
    machine.usb.Alias(LinkWithSerial("ZZ9"), PathWithSerial("zz9"));
    // The key name is LinkWithSerial("ZZ9") with backslashes turned into '#', as AddInterface
    // builds it.
    std::string base =
        std::string(kPrinterClassKey) + "\\##?#USB#Vid_043d&Pid_0091#ZZ9#" + kPrinterClass + "\\#";
    SetDword(machine.registry, base + "\\Device Parameters", "Port Number", 10);
    SetDword(machine.registry, base + "\\Control", "Linked", 1);
    SetString(machine.registry, base, "SymbolicLink", LinkWithSerial("ZZ9"));
    // No registry interface has port number 1, so USB001 fails. USB010 matches port number 10, and
    // the link's "ZZ9" and the path's "zz9" both lower-case to the same custom name.
    EXPECT_EQ(SlcOpenPort("USB001"), SLC_OPEN_FAIL);
    ASSERT_EQ(SlcOpenPort("USB010"), SLC_OK);
    EXPECT_EQ(LinkState().DevicePath(), PathWithSerial("zz9"));
}

TEST_F(PrinterSearch, OldFamilyTakesSerialsFromTheRegistry) {
    // Family 1 makes the search read serials from DeviceInstance, here SA and SB, and records the
    // family in the link state.
    machine.system.family = 1;
    const std::string pathA = R"(\\?\usb#vid_043d&pid_0091#6&aa&0#)" + kPrinterClass;
    const std::string pathB = R"(\\?\usb#vid_043d&pid_0091#6&bb&0#)" + kPrinterClass;
    AddPrinter(0, pathA);
    AddPrinter(1, pathB);
    for (const auto& [path, serial] : {std::make_pair(pathA, "SA"), std::make_pair(pathB, "SB")}) {
        std::string subkey = path;
        for (char& ch : subkey) {
            if (ch == '\\')
                ch = '#';
        }
        SetString(machine.registry, std::string(kPrinterClassKey) + "\\" + subkey, "DeviceInstance",
                  std::string(R"(USB\VID_043D&PID_0091\)") + serial);
    }
    LinkPort("USB001", pathB);
    ASSERT_EQ(SlcOpenPort("USB001"), SLC_OK);
    EXPECT_EQ(LinkState().osFamily, 1);
    EXPECT_EQ(LinkState().DevicePath(), pathB);
}

TEST_F(PrinterSearch, SerialKnownToTheBusComesFirst) {
    // These paths have no product-id segment, so the path rule yields no serial. The bus-reported
    // S0 and S1 alone keep the two names apart.
    AddPrinter(0, "/dev/usb/lp0");
    AddPrinter(1, "/dev/usb/lp1");
    machine.usb.At("/dev/usb/lp0").directSerial = "S0";
    machine.usb.At("/dev/usb/lp1").directSerial = "S1";
    LinkPort("USB001", "/dev/usb/lp1");
    ASSERT_EQ(SlcOpenPort("USB001"), SLC_OK);
    EXPECT_EQ(LinkState().DevicePath(), "/dev/usb/lp1");
}

TEST_F(PrinterSearch, InterfacesThatCannotServeAreLeftOut) {
    SetLoggingLevel(2);
    // The interfaces are left out for these reasons, in order: unrecognised, unopenable, no MODEL
    // field, empty device ID, and a 301-character path. Only "good" is counted.
    AddPrinter(0, "unrecognised", kIdOther);
    AddPrinter(1, "closed");
    machine.usb.At("closed").canOpen = false;
    AddPrinter(2, "nomodel", "MFG:Corvane;CMD:NPAP,PCL;");
    AddPrinter(3, "noid");
    machine.usb.At("noid").deviceIdRaw.clear();
    AddPrinter(4, "/" + std::string(300, 'p'));
    AddPrinter(5, "good");
    LinkPort("USB001", "good");
    ASSERT_EQ(SlcOpenPort("USB001"), SLC_OK);
    EXPECT_EQ(LinkState().DevicePath(), "good");
    std::string log = ReadText(machine.LogPath());
    EXPECT_NE(log.find("not a recognized printer\n"), std::string::npos);
    EXPECT_NE(log.find("numPortsFound=1\n"), std::string::npos);
}

TEST_F(PrinterSearch, FailuresLeaveNoPortOpen) {
    SetLoggingLevel(1);
    AddPrinter(0, PathWithSerial("abc123"));
    // No symbolic link for the port.
    EXPECT_EQ(SlcOpenPort("USB001"), SLC_OPEN_FAIL);
    // The write pipe will not open: two attempts, 100 ms apart.
    LinkPort("USB001", PathWithSerial("abc123"));
    // The fake fails two pipe opens, which exhausts the attempts. The clock then shows 200 ms of
    // sleep.
    machine.usb.pipeOpenFailures = 2;
    EXPECT_EQ(SlcOpenPort("USB001"), SLC_OPEN_FAIL);
    EXPECT_EQ(machine.clock.SleptMs(), 200u);
    EXPECT_NE(ReadText(machine.LogPath()).find("SlcOpenPort(USB) - port USB001 not found\n"),
              std::string::npos);
    // The six-byte command is refused as not open, because a failed open leaves no port behind.
    EXPECT_EQ(SlcSendCommand("USB001", Hex("A5 0003 40 31 00").data(), 6, nullptr, nullptr),
              SLC_PORT_NOTOPEN);
    // One failed attempt is retried.
    machine.usb.pipeOpenFailures = 1;
    // A single failure is absorbed by the second attempt.
    EXPECT_EQ(SlcOpenPort("USB001"), SLC_OK);
}

}  // namespace
}  // namespace nalo::link::testing
