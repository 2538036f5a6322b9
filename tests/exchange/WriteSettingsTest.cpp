// Writing settings: command files byte for byte, buffer settings and the reset delay, the order on
// a USB printer's wire, parallel delivery, upper-casing in place, and the failures that stop or
// skip items.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "ExchangeTestSupport.h"
#include "sim/NpaWire.h"

namespace nalo::exchange {
namespace {

using testing::Concat;
using testing::Hex;
using testing::kStartPacket;
using testing::ReadFileBytes;

// Write commands of the Corvane model as a printer port receives them (flags 50).
// A5 | length | flags | E0 B2 | write 03 | one setting 00 01 | id | value length | value
const auto kSourceTray2 = Hex("A5 000B 50 E0B2 03 0001 1101 0001 04");
const auto kToner5 = Hex("A5 000B 50 E0B2 03 0001 2202 0001 05");
const auto kCustom1NameAbc = Hex("A5 000D 50 E0B2 03 0001 1201 0003 414243");
const auto kUsbBuffer100 = Hex("A5 000C 50 E0B2 03 0001 5203 0002 0064");

const auto kUsbOffline = Hex("A5 0006 50 E0 E7 0C 01 00");
const auto kUsbOnline = Hex("A5 0006 50 E0 E7 0C 00 00");
const auto kRegister = Hex("A5 0004 50 E0 03 40");
const auto kDeregister = Hex("A5 0004 50 E0 03 00");
// Received packets up to and including the online request: whether the link deregisters after
// it depends on which of the printer's reply and alert it reads first, which is the link's affair.
std::vector<sim::Bytes> UpToOnline(std::vector<sim::Bytes> packets) {
    for (size_t i = 0; i < packets.size(); ++i) {
        if (packets[i] == kUsbOnline) {
            packets.resize(i + 1);
            break;
        }
    }
    return packets;
}

const auto kFileOffline = Hex("A5 0006 40 E0 E7 0C 01 00");
const auto kFileOnline = Hex("A5 0006 40 E0 E7 0C 00 00");

// The same command as it lands in a file: flags 40 (no response requested).
std::vector<uint8_t> InFile(std::vector<uint8_t> command) {
    command[3] = 0x40;
    return Concat({kStartPacket, command});
}

class WriteSettings : public testing::MachineTest {};

TEST_F(WriteSettings, CommandFileOfTwoItemsAndOfflineFileBesideIt) {
    std::string file = dir + "/settings.npa";
    std::vector<std::string> items = {"PAPER.SOURCE:TRAY2", "QUALITY.TONERDARKNESS:5"};
    EXPECT_EQ(WritePrinterSettings(file, items, 1), 0);

    auto bytes = ReadFileBytes(file);
    EXPECT_EQ(bytes.size(), 2 * (19 + 14) + 28u);
    EXPECT_EQ(bytes, Concat({InFile(kSourceTray2), InFile(kToner5), kStartPacket, kFileOnline}));
    EXPECT_EQ(ReadFileBytes(dir + "/offline.npa"), Concat({kStartPacket, kFileOffline}));
    EXPECT_TRUE(Usb()->ReceivedCommands().empty());
    EXPECT_EQ(clock.SleptMs(), 0u);
}

TEST_F(WriteSettings, BufferSettingIsLeftOutOfAFileAndTheResetDelayWaited) {
    const char* key = "Software\\Corvane\\Nalo Setup\\NALO80";
    ASSERT_EQ(vm->MachineRegistry().CreateKey(key), platform::RegStatus::Ok);
    ASSERT_EQ(vm->MachineRegistry().WriteDword(key, "ResetDelay", 1234), platform::RegStatus::Ok);
    std::string file = dir + "/buffer.npa";
    std::vector<std::string> items = {"PAPER.SOURCE:TRAY2", "USB.BUFFER:100",
                                      "quality.tonerdarkness:5"};
    EXPECT_EQ(WritePrinterSettings(file, items, 1), 0);
    EXPECT_EQ(ReadFileBytes(file),
              Concat({InFile(kSourceTray2), InFile(kToner5), kStartPacket, kFileOnline}));
    EXPECT_EQ(clock.SleptMs(), 1234u);
    // A skipped item is not touched; the others are upper-cased in place.
    EXPECT_EQ(items, (std::vector<std::string>{"PAPER.SOURCE:TRAY2", "USB.BUFFER:100",
                                               "QUALITY.TONERDARKNESS:5"}));
}

TEST_F(WriteSettings, BufferSettingOnAPrinterIsWrittenWithoutWaiting) {
    std::vector<std::string> items = {"PAPER.SOURCE:TRAY2", "USB.BUFFER:100"};
    EXPECT_EQ(WritePrinterSettings("USB001", items, 0), 0);
    EXPECT_EQ(UsbWrites(), (std::vector<sim::Bytes>{kSourceTray2, kUsbBuffer100}));
    EXPECT_LT(clock.SleptMs(), 5000u);
}

TEST_F(WriteSettings, UsbOrderOnTheWireAndValuesApplied) {
    std::vector<std::string> items = {"paper.source:tray2", "Paper.Custom1Name:abc"};
    EXPECT_EQ(WritePrinterSettings("USB001", items, 0), 0);
    EXPECT_EQ(items, (std::vector<std::string>{"PAPER.SOURCE:TRAY2", "PAPER.CUSTOM1NAME:ABC"}));
    EXPECT_EQ(UpToOnline(Usb()->ReceivedCommands()),
              (std::vector<sim::Bytes>{kRegister, kUsbOffline, kDeregister, kSourceTray2,
                                       kCustom1NameAbc, kRegister, kUsbOnline}));
    // Every packet, commands and offline/online alike, came behind a start packet.
    auto record = Usb()->WireRecord();
    ASSERT_FALSE(record.empty());
    for (size_t i = 0; i < record.size(); i += 2) {
        EXPECT_EQ(record[i].bytes, kStartPacket) << i;
    }
    EXPECT_FALSE(Usb()->Offline());
}

TEST_F(WriteSettings, EmptyListOnUsbStillTakesThePrinterOfflineAndOnline) {
    std::vector<std::string> items;
    EXPECT_EQ(WritePrinterSettings("USB001", items, 0), 0);
    EXPECT_EQ(
        UpToOnline(Usb()->ReceivedCommands()),
        (std::vector<sim::Bytes>{kRegister, kUsbOffline, kDeregister, kRegister, kUsbOnline}));
}

TEST_F(WriteSettings, EmptyListOnAParallelPortReportsItsOpenResult) {
    std::vector<std::string> items;
    EXPECT_EQ(WritePrinterSettings("LPT1", items, 0), 1);
}

TEST_F(WriteSettings, ParallelPortDeliversOfflineThenCommandsThenOnlineOnClose) {
    std::vector<std::string> items = {"PAPER.SOURCE:TRAY2", "QUALITY.TONERDARKNESS:5"};
    EXPECT_EQ(WritePrinterSettings("LPT1", items, 0), 0);
    sim::ParallelReport report = Lpt()->Report();
    EXPECT_TRUE(report.errors.empty());
    std::vector<sim::Bytes> expected = {kFileOffline, kSourceTray2, kToner5, kFileOnline};
    for (size_t i = 1; i <= 2; ++i)
        expected[i][3] = 0x40;
    EXPECT_EQ(report.commands, expected);
    // Two deliveries (offline file, then the rest) five seconds apart.
    EXPECT_EQ(report.deliveryOffsets.size(), 2u);
    EXPECT_GE(clock.SleptMs(), 5000u);
}

// A parallel port is written only when it closes; a port that refuses the delivery then must not
// be reported as a success, and the refusal's reason is kept for the message.
TEST_F(WriteSettings, ParallelDeliveryRefusedIsAnErrorWithItsReason) {
    struct Case {
        const char* name;
        unsigned accepted;  // deliveries taken before the port refuses
        bool printerOffline;
    };
    for (const Case c : {Case{"OfflineFileRefused", 0, false}, Case{"SettingsRefused", 1, true}}) {
        SCOPED_TRACE(c.name);
        Lpt()->Clear();
        Lpt()->RefuseDeliveries(EIO, c.accepted);
        std::vector<std::string> items = {"PAPER.SOURCE:TRAY2"};
        WriteOutcome outcome;
        EXPECT_EQ(WritePrinterSettings("LPT1", items, 0, &outcome), kWriteNotDelivered);
        EXPECT_EQ(outcome.fileError, EIO);
        EXPECT_EQ(Lpt()->Offline(), c.printerOffline);
        // When the offline file was refused, the settings never followed it.
        EXPECT_EQ(Lpt()->Report().deliveryOffsets.size(), c.accepted);
        Lpt()->RefuseDeliveries(0);
        items = {"PAPER.SOURCE:TRAY2"};
        EXPECT_EQ(WritePrinterSettings("LPT1", items, 0), 0);
    }
}

TEST_F(WriteSettings, OfflineRefusedGivesMinusThreeAndNoWrite) {
    Usb()->SetBehaviour([] {
        sim::PrinterBehaviour b;
        b.faults = sim::kFaultRejectOffline;
        return b;
    }());
    std::vector<std::string> items = {"PAPER.SOURCE:TRAY2"};
    EXPECT_EQ(WritePrinterSettings("USB001", items, 0), -3);
    EXPECT_TRUE(UsbWrites().empty());
}

TEST_F(WriteSettings, PortThatCannotOpenGivesMinusOneAndSendsNothing) {
    std::vector<std::string> items = {"PAPER.SOURCE:TRAY2"};
    EXPECT_EQ(WritePrinterSettings("USB007", items, 0), -1);
    EXPECT_EQ(WritePrinterSettings(dir + "/no/such/folder/x.npa", items, 1), -1);
    EXPECT_TRUE(Usb()->ReceivedCommands().empty());
}

TEST_F(WriteSettings, PrinterThatNeverAnswersEndsWithoutHanging) {
    Usb()->SetBehaviour([] {
        sim::PrinterBehaviour b;
        b.faults = sim::kFaultNoAnswer;
        return b;
    }());
    std::vector<std::string> items = {"PAPER.SOURCE:TRAY2"};
    EXPECT_EQ(WritePrinterSettings("USB001", items, 0), -3);
    // Only the alert registration went out; it timed out on the fake clock.
    EXPECT_EQ(Usb()->ReceivedCommands(), (std::vector<sim::Bytes>{kRegister}));
    EXPECT_GE(clock.TimedOutWaits(), 1u);
}

// Items for which the model has no command: text and numeric settings stop the list (the end
// steps still run); any other item is left out and the list goes on.
TEST_F(WriteSettings, MissingCommands) {
    testing::InstallTemplates(
        {"S.LIST=0101", "S.AFTER=0102"},
        {"S.LIST:ON=01", "S.AFTER:ON=01", "S.ORPHANTEXT:=", "S.ORPHANNUM:1..9=00"});
    struct Case {
        std::vector<std::string> items;
        int result;
        std::vector<sim::Bytes> writes;
    };
    const auto list = Hex("A5 000B 50 E0B2 03 0001 0101 0001 01");
    const auto after = Hex("A5 000B 50 E0B2 03 0001 0102 0001 01");
    const Case cases[] = {
        {{"S.LIST:ON", "S.ORPHANTEXT:X", "S.AFTER:ON"}, -3, {list}},
        {{"S.LIST:ON", "S.ORPHANNUM:4", "S.AFTER:ON"}, -3, {list}},
        {{"S.LIST:ON", "S.LIST:NOSUCHVALUE", "S.UNKNOWN:ON", "S.AFTER:ON"}, 0, {list, after}},
        {{"S.LIST:ON", "S.UNKNOWN:ON"}, 0, {list}},
    };
    for (const Case& c : cases) {
        Usb()->ClearRecords();
        std::vector<std::string> items = c.items;
        EXPECT_EQ(WritePrinterSettings("USB001", items, 0), c.result) << c.items[1];
        EXPECT_EQ(UsbWrites(), c.writes) << c.items[1];
        // The online request went out in every case.
        auto commands = Usb()->ReceivedCommands();
        EXPECT_NE(std::find(commands.begin(), commands.end(), kUsbOnline), commands.end());
    }
}

}  // namespace
}  // namespace nalo::exchange
