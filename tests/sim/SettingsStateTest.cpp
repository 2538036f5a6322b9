// The virtual printer's settings state: writes (every value kind, refused values, malformed
// packets), persistence across printer objects and machine opens, restore defaults per region,
// the ports query, the per-printer options file, and writes arriving by parallel delivery.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "model/IniFile.h"
#include "platform/Clock.h"
#include "sim/PrinterSettings.h"
#include "sim/PrinterSettingsOptions.h"
#include "sim/VirtualMachine.h"

namespace fs = std::filesystem;
using namespace nalo::sim;

namespace {

const char kModel[] =
    "[DriverNames]\n"
    "Corvane Q380 PS\n"
    "[OEM]\n"
    "OEMString=Corvane\n"
    "[NPA READ SETTING]\n"
    "Finish.Duplex=0100\n"
    "SETUP.ENERGYCONSERVE=0102\n"
    "QUALITY.TONERDARKNESS=0204\n"
    "Setup.PowerSaver=0207\n"
    "Custom.Name1=0208\n"
    "[NPA WRITE VALUES]\n"
    "*Finish.Duplex:Off=00\n"
    "Finish.Duplex:On=01\n"
    "*SETUP.ENERGYCONSERVE:V1=01\n"
    "**SETUP.ENERGYCONSERVE:V2=02\n"
    "*QUALITY.TONERDARKNESS:1..8..10=0000\n"
    "*Setup.PowerSaver:1..240=0000\n"
    "Setup.PowerSaver:Disabled=FFFF\n"
    "Custom.Name1:=\n";

// Makes a fresh folder under /tmp for each test and removes it with all its contents on
// destruction. A failing removal is ignored through the error code.
struct TempDir {
    fs::path path;
    TempDir() {
        char tmpl[] = "/tmp/nalo-settings-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string File(const std::string& name) const { return (path / name).string(); }
};

// Returns the whole file as bytes, or an empty string if it cannot be opened.
std::string ReadAll(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Bytes Hex(const char* text) {
    auto bytes = npa::ParseHex(text);
    EXPECT_TRUE(bytes.has_value()) << text;
    return bytes.value_or(Bytes());
}

// Builds a new catalogue from kModel on each call, so each printer gets its own.
PrinterSettingsCatalogue Catalogue() {
    return PrinterSettingsCatalogue::FromIni(*nalo::model::IniFile::FromText(kModel));
}

// The context passed to every direct Answer call in this file.
const CommandContext kUsb{false, false, true};

TEST(SettingsState, WriteIsAppliedSavedAndSeenByTheNextPrinterObject) {
    TempDir dir;
    // The state file's path comes from the folder and the port name, so each port keeps its own
    // file.
    const std::string state = PrinterSettings::StatePath(dir.path.string(), "USB001");
    {
        // The printer lives in its own scope, so the file is read only after it is gone and a
        // fresh object has to load it.
        PrinterSettings printer(Catalogue(), {}, state);
        // A5 | len 0B | flags 50 | E0 | B2 write | count 1 | id 01 00 | value length 1 | On
        auto ack =
            printer.Answer(Hex("A5 00 0B | 50 | E0 | B2 03 | 00 01 | 01 00 | 00 01 | 01"), kUsb);
        ASSERT_TRUE(ack.has_value());
        // A5 | len 05 | flags 40 | E0 | B2 write | status applied
        EXPECT_EQ(npa::Hex(*ack), "A5 00 05 40 E0 B2 03 00");
        EXPECT_EQ(printer.Value("FINISH.DUPLEX"), Bytes{0x01});
    }
    // The state file stores one "id=value" line per setting, with the id as four hex digits and
    // the value as hex bytes.
    EXPECT_NE(ReadAll(state).find("0100=01\n"), std::string::npos) << ReadAll(state);
    PrinterSettings later(Catalogue(), {}, state);
    EXPECT_EQ(later.Value("Finish.Duplex"), Bytes{0x01});
    // A setting never written reads its model default, 8 of 1..8..10, as two bytes.
    EXPECT_EQ(later.Value("QUALITY.TONERDARKNESS"), (Bytes{0x00, 0x08}));
}

// Status byte seen in the ack: 00 applied, 03 value out of range or not offered, 21 setting in
// missingSettings, 02 identifier unknown, 04 records running past the packet. For numbers, the
// one-byte 05 widens to 00 05 and 00 00 00 09 narrows to 00 09, but five bytes are refused even
// though the value 2 lies in range.
TEST(SettingsState, WritesOfEveryKindAndTheRefusedOnes) {
    struct Case {
        const char* what;
        const char* packet;  // A5 | len | flags | E0 | B2 03 | count | id | value length | value
        uint8_t status;
        const char* setting;
        Bytes after;
    };
    const Case cases[] = {
        {"number, one byte",
         "A5 00 0B 50 E0 B2 03 | 00 01 | 02 04 | 00 01 | 05",
         0x00,
         "QUALITY.TONERDARKNESS",
         {0x00, 0x05}},
        {"number, four bytes",
         "A5 00 0E 50 E0 B2 03 | 00 01 | 02 04 | 00 04 | 00 00 00 09",
         0x00,
         "QUALITY.TONERDARKNESS",
         {0x00, 0x09}},
        {"number below its range",
         "A5 00 0C 50 E0 B2 03 | 00 01 | 02 04 | 00 02 | 00 00",
         0x03,
         "QUALITY.TONERDARKNESS",
         {0x00, 0x08}},
        {"number, five bytes",
         "A5 00 0F 50 E0 B2 03 | 00 01 | 02 04 | 00 05 | 00 00 00 00 02",
         0x03,
         "QUALITY.TONERDARKNESS",
         {0x00, 0x08}},
        {"fixed value beside the range",
         "A5 00 0C 50 E0 B2 03 | 00 01 | 02 07 | 00 02 | FF FF",
         0x00,
         "Setup.PowerSaver",
         {0xFF, 0xFF}},
        {"list value",
         "A5 00 0B 50 E0 B2 03 | 00 01 | 01 02 | 00 01 | 02",
         0x00,
         "SETUP.ENERGYCONSERVE",
         {0x02}},
        {"list value not offered",
         "A5 00 0B 50 E0 B2 03 | 00 01 | 01 02 | 00 01 | 07",
         0x03,
         "SETUP.ENERGYCONSERVE",
         {0x01}},
        {"text",
         "A5 00 0D 40 E0 B2 03 | 00 01 | 02 08 | 00 03 | 41 42 43",
         0x00,
         "Custom.Name1",
         {'A', 'B', 'C'}},
        {"setting the variant lacks",
         "A5 00 0B 50 E0 B2 03 | 00 01 | 01 00 | 00 01 | 01",
         0x21,
         "Finish.Duplex",
         {0x00}},
        {"unknown identifier",
         "A5 00 0B 50 E0 B2 03 | 00 01 | 0F 0F | 00 01 | 01",
         0x02,
         "Finish.Duplex",
         {0x00}},
        {"value running past the packet",
         "A5 00 0B 50 E0 B2 03 | 00 01 | 01 02 | 00 09 | 02",
         0x04,
         "SETUP.ENERGYCONSERVE",
         {0x01}},
        {"count larger than the records",
         "A5 00 0B 50 E0 B2 03 | 00 02 | 01 02 | 00 01 | 02",
         0x04,
         "SETUP.ENERGYCONSERVE",
         {0x02}},
    };
    for (const Case& c : cases) {
        // Each case starts from defaults with no state file, and Finish.Duplex is listed as
        // missing.
        PrinterSettingsConfig config;
        config.missingSettings = {"Finish.Duplex"};
        PrinterSettings printer(Catalogue(), config, "");
        auto ack = printer.Answer(Hex(c.packet), kUsb);
        ASSERT_TRUE(ack.has_value()) << c.what;
        // The ack is A5, length 00 05, flags, E0, B2 03, status, so the status sits at index 7.
        ASSERT_EQ(ack->size(), 8u) << c.what;
        EXPECT_EQ((*ack)[4], 0xE0) << c.what;
        EXPECT_EQ((*ack)[5], 0xB2) << c.what;
        EXPECT_EQ((*ack)[7], c.status) << c.what;
        // A refused write leaves the default, so the missing Finish.Duplex still reads 00. In the
        // last case the first record is applied (02) even though the status is 04.
        EXPECT_EQ(npa::Hex(printer.Value(c.setting)), npa::Hex(c.after)) << c.what;
    }
}

TEST(SettingsState, RestoreDefaultsTakesTheConfiguredRegion) {
    for (bool nonUs : {false, true}) {
        PrinterSettingsConfig config;
        config.nonUs = nonUs;
        PrinterSettings printer(Catalogue(), config, "");
        // The region picks the default: the "**" entry (V2) when nonUs is set, the "*" entry (V1)
        // otherwise.
        EXPECT_EQ(printer.Value("SETUP.ENERGYCONSERVE"),
                  Bytes{static_cast<uint8_t>(nonUs ? 2 : 1)});
        // Writes the value that is not the region's default, so the restore has something to undo.
        ASSERT_TRUE(printer.SetValue("SETUP.ENERGYCONSERVE", {nonUs ? uint8_t{1} : uint8_t{2}}));
        ASSERT_TRUE(printer.SetValue("QUALITY.TONERDARKNESS", {0x00, 0x03}));
        // A5 | len 05 | flags 50 | E0 | E7 08 00 restore factory defaults
        auto ack = printer.Answer(Hex("A5 00 05 | 50 | E0 | E7 08 00"), kUsb);
        ASSERT_TRUE(ack.has_value());
        // The ack echoes the command with flags 40 and a zero status byte.
        EXPECT_EQ(npa::Hex(*ack), "A5 00 05 40 E0 E7 08 00");
        EXPECT_EQ(printer.Value("SETUP.ENERGYCONSERVE"), Bytes{static_cast<uint8_t>(nonUs ? 2 : 1)})
            << "nonUs " << nonUs;
        EXPECT_EQ(printer.Value("QUALITY.TONERDARKNESS"), (Bytes{0x00, 0x08}));
    }
}

TEST(SettingsState, PortsQueryAndCommandsThatAreNotTheSettingsSides) {
    PrinterSettings usual(Catalogue(), {}, "");
    // A5 | len 03 | flags 50 | E0 | 71 ports query
    const Bytes query = Hex("A5 00 03 | 50 | E0 | 71");
    // A5 | len 06 | flags 40 | E0 | 71 | k = 2 | USB, parallel
    EXPECT_EQ(npa::Hex(usual.Answer(query, kUsb).value()), "A5 00 06 40 E0 71 02 07 00");
    PrinterSettingsConfig config;
    // Port codes are answered in the order configured, after a count byte.
    config.portCodes = {0x00, 0x07, 0x02};
    PrinterSettings three(Catalogue(), config, "");
    EXPECT_EQ(npa::Hex(three.Answer(query, kUsb).value()), "A5 00 07 40 E0 71 03 00 07 02");

    // Packets this side does not handle get no answer: another E0 command, a packet without E0,
    // and a B2 subcommand other than read or write.
    EXPECT_FALSE(usual.Answer(Hex("A5 00 04 50 E0 03 40"), kUsb).has_value());
    EXPECT_FALSE(usual.Answer(Hex("A5 00 02 50 33"), kUsb).has_value());
    EXPECT_FALSE(usual.Answer(Hex("A5 00 04 50 E0 B2 07"), kUsb).has_value());
}

TEST(SettingsState, StateFileValuesThatNoLongerFitFallBackToTheDefault) {
    TempDir dir;
    const std::string state = dir.File("settings-USB001.txt");
    // "zz=01" and the line "0100" without "=" are skipped without stopping the load.
    std::ofstream(state) << "# hand-edited\n"
                            "0100=01\n"      // kept
                            "0102=07\n"      // not a value of the list: default
                            "0204=00FF\n"    // outside 1..10: default
                            "0207=0000F0\n"  // a wider number is kept in the setting's width
                            "0208=4142\n"    // text
                            "BEEF=01\n"      // not in the model
                            "zz=01\n"
                            "0100\n";
    PrinterSettings printer(Catalogue(), {}, state);
    EXPECT_EQ(printer.Value("Finish.Duplex"), Bytes{0x01});
    EXPECT_EQ(printer.Value("SETUP.ENERGYCONSERVE"), Bytes{0x01});
    EXPECT_EQ(printer.Value("QUALITY.TONERDARKNESS"), (Bytes{0x00, 0x08}));
    EXPECT_EQ(printer.Value("Setup.PowerSaver"), (Bytes{0x00, 0xF0}));
    EXPECT_EQ(printer.Value("Custom.Name1"), (Bytes{'A', 'B'}));
    // A write rewrites the whole file from the current values, which drops unknown ids and stores
    // 0207 in its two-byte width.
    ASSERT_TRUE(printer.SetValue("Finish.Duplex", {0x00}));
    const std::string saved = ReadAll(state);
    EXPECT_EQ(saved.find("BEEF"), std::string::npos) << saved;
    EXPECT_NE(saved.find("0207=00F0\n"), std::string::npos) << saved;
}

TEST(SettingsState, OptionsFileRoundTripAndRefusal) {
    TempDir dir;
    PrinterSettingsConfig wanted;
    wanted.missingSettings = {"Finish.Duplex", "Finish.DuplexBind"};
    wanted.portCodes = {0x07, 0x02, 0x05};
    wanted.nonUs = true;
    // Both ports share one options file, each in its own section.
    ASSERT_TRUE(SavePrinterSettingsOptions(dir.path.string(), "USB002", wanted));
    ASSERT_TRUE(SavePrinterSettingsOptions(dir.path.string(), "LPT1", PrinterSettingsConfig{}));
    PrinterSettingsConfig got;
    // The port name is matched regardless of case.
    ASSERT_TRUE(LoadPrinterSettingsOptions(dir.path.string(), "usb002", &got));
    EXPECT_EQ(got.missingSettings, wanted.missingSettings);
    EXPECT_EQ(got.portCodes, wanted.portCodes);
    EXPECT_TRUE(got.nonUs);
    // A port with no section loads the defaults, including ports 07 00, and overwrites what the
    // earlier load left in got.
    ASSERT_TRUE(LoadPrinterSettingsOptions(dir.path.string(), "USB001", &got));
    EXPECT_EQ(got.portCodes, (std::vector<uint8_t>{0x07, 0x00}));
    EXPECT_FALSE(got.nonUs);

    // Replacing the file with a bad region makes the load fail, and the error quotes the offending
    // line.
    std::ofstream(PrinterSettingsOptionsPath(dir.path.string())) << "[USB001]\nRegion=mars\n";
    std::string error;
    EXPECT_FALSE(LoadPrinterSettingsOptions(dir.path.string(), "USB001", &got, &error));
    EXPECT_NE(error.find("Region=mars"), std::string::npos) << error;
}

// A whole machine: the options file shapes each printer, a parallel delivery changes the state of
// the printer on that port, and a later open of the same folder sees every change.
TEST(SettingsState, MachinePrintersTakeTheirOptionsAndKeepTheirStateAcrossOpens) {
    TempDir dir;
    const std::string model = dir.File("model.ini");
    std::ofstream(model) << kModel;
    const std::string machineDir = dir.File("vm");
    VirtualMachineDescription machine;
    UsbPrinterDescription usb;
    usb.modelFile = model;
    machine.usb.push_back(usb);
    ParallelPortDescription lpt;
    lpt.modelFile = model;
    machine.parallel.push_back(lpt);
    std::string error;
    // USB001 names the first USB printer of this machine; its options go into the same folder the
    // machine was created in.
    ASSERT_TRUE(CreateVirtualMachine(machineDir, machine, &error)) << error;
    PrinterSettingsConfig options;
    options.missingSettings = {"Finish.Duplex"};
    options.portCodes = {0x07};
    ASSERT_TRUE(SavePrinterSettingsOptions(machineDir, "USB001", options, &error)) << error;

    nalo::platform::FakeClock clock;
    {
        auto vm = VirtualMachine::Open(machineDir, &clock, &error);
        ASSERT_TRUE(vm) << error;
        auto printer = vm->Printer("USB001");
        ASSERT_TRUE(printer);
        // start packet, then: A5 | len 0B | 50 | E0 | B2 write | 1 | id 02 04 | length 1 | 3
        Bytes wire(npa::kStartPacket.begin(), npa::kStartPacket.end());
        Bytes write = Hex("A5 00 0B 50 E0 B2 03 | 00 01 | 02 04 | 00 01 | 03");
        wire.insert(wire.end(), write.begin(), write.end());
        Bytes ports = Hex("A5 00 03 50 E0 71");
        wire.insert(wire.end(), npa::kStartPacket.begin(), npa::kStartPacket.end());
        wire.insert(wire.end(), ports.begin(), ports.end());
        // Answers are collected in order: the write's ack with status 00, then the ports reply
        // with only 07, as the options set.
        ASSERT_EQ(printer->HostWrite(wire.data(), wire.size()), 0);
        std::vector<Bytes> sent = printer->SentTransfers();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(npa::Hex(sent[0]), "A5 00 05 40 E0 B2 03 00");
        EXPECT_EQ(npa::Hex(sent[1]), "A5 00 05 40 E0 71 01 07");

        // The parallel port's printer: offline.npa, then a command file (flags 40, no answers).
        auto lpt = vm->Parallel("LPT1");
        ASSERT_TRUE(lpt);
        Bytes delivery;
        for (const char* packet :
             {"A5 00 06 40 E0 E7 0C 01 00", "A5 00 0B 40 E0 B2 03 | 00 01 | 01 00 | 00 01 | 01",
              "A5 00 06 40 E0 E7 0C 00 00"}) {
            Bytes p = Hex(packet);
            delivery.insert(delivery.end(), npa::kStartPacket.begin(), npa::kStartPacket.end());
            delivery.insert(delivery.end(), p.begin(), p.end());
        }
        // Offline file, write and online file in a single delivery; the write reaches the settings
        // side of LPT1 alone.
        ASSERT_EQ(lpt->Deliver(delivery), 0);
        EXPECT_TRUE(lpt->Report().errors.empty());
    }
    // Both state files are read after the first machine is destroyed, so each port's change has
    // reached its own file.
    const std::string usbState = ReadAll(PrinterSettings::StatePath(machineDir, "USB001"));
    EXPECT_NE(usbState.find("0204=0003\n"), std::string::npos) << usbState;
    const std::string lptState = ReadAll(PrinterSettings::StatePath(machineDir, "LPT1"));
    EXPECT_NE(lptState.find("0100=01\n"), std::string::npos) << lptState;

    // A later open: the USB printer reads back its changed value, and still lacks the duplex unit.
    auto vm = VirtualMachine::Open(machineDir, &clock, &error);
    ASSERT_TRUE(vm) << error;
    auto printer = vm->Printer("USB001");
    Bytes wire(npa::kStartPacket.begin(), npa::kStartPacket.end());
    // A5 | len 0D | 50 | E0 | B2 read | reserved | c = 2 | 01 00 | 02 04
    Bytes read = Hex("A5 00 0D 50 E0 B2 01 00 00 00 00 02 | 01 00 | 02 04");
    wire.insert(wire.end(), read.begin(), read.end());
    ASSERT_EQ(printer->HostWrite(wire.data(), wire.size()), 0);
    std::vector<Bytes> sent = printer->SentTransfers();
    ASSERT_EQ(sent.size(), 1u);
    const Bytes& reply = sent[0];
    // The reply is padded to 100 bytes, as in the read-reply tests.
    ASSERT_EQ(reply.size(), 100u);
    // First record: 01 00 with status 21 (no duplex unit); the second reports 00 03 at its end.
    EXPECT_EQ(npa::Hex(Bytes(reply.begin() + 12, reply.begin() + 15)), "01 00 21");
    // The number record ends the reply with its width 00 02 and the stored value 00 03.
    EXPECT_EQ(npa::Hex(Bytes(reply.end() - 4, reply.end())), "00 02 00 03");
}

}  // namespace
