// The small operations: the ports text and query (cut to the caller's buffer), restoring factory
// defaults, offline mode, closing the engine, and a printer that never answers.
#include <gtest/gtest.h>

#include <cstring>

#include "ExchangeTestSupport.h"
#include "exchange/ExchangeState.h"
#include "exchange/PrinterPorts.h"
#include "sim/PrinterSettings.h"
#include "sim/PrinterSettingsOptions.h"

namespace nalo::exchange {
namespace {

using testing::Concat;
using testing::Hex;

// Covers the exchange's smaller calls. These are turning a ports reply into text, the ports query
// over the USB link and its cut to the caller's buffer, restoring defaults on parallel and USB
// ports, a printer set never to answer, offline mode and closing the engine. PrinterPortsText is
// checked on raw replies alone. The other tests run on the fixture's virtual machine, where
// Operations can set the port codes the USB printer reports before the machine opens.
TEST(PrinterPortsText, InterfaceCodes) {
    struct Case {
        const char* reply;
        const char* text;
    };
    // A5 | length | flags | E0 71 | k | codes
    const Case cases[] = {
        {"A5 0007 40 E071 03 00 07 02", "Ports:Parallel,USB,Network"},
        {"A5 0006 40 E071 02 05 07", "Ports:USB"},
        {"A5 0004 40 E071 00", "Ports:"},
        {"A5 0007 40 E071 03 03 09 05", "Ports:Network,Network"},
        {"A5 0005 40 E071 01 05", "Ports:"},
        {"A5 0003 40 E071", "Ports:"},
        {"", "Ports:"},
        // k claims more codes than arrived: only the received ones count.
        {"A5 0006 40 E071 09 00 07", "Ports:Parallel,USB"},
    };
    // As the table shows, a reply with no count byte, with a zero count or holding only code 05
    // gives the bare prefix.
    for (const Case& c : cases) {
        auto bytes = Hex(c.reply);
        EXPECT_EQ(PrinterPortsText(bytes.data(), bytes.size()), c.text) << c.reply;
    }
}

class Operations : public testing::MachineTest {
  protected:
    // Runs after the machine is created and before it opens, saving the codes as USB001's options.
    // With no codes set, the printer keeps its own ports, which the next test reads as USB and
    // Parallel.
    void BeforeOpen() override {
        if (portCodes.empty())
            return;
        sim::PrinterSettingsConfig config;
        config.portCodes = portCodes;
        ASSERT_TRUE(sim::SavePrinterSettingsOptions(dir + "/vm", "USB001", config));
    }
    std::vector<uint8_t> portCodes;
};

TEST_F(Operations, PortsQueryOverTheLink) {
    char text[64];
    // Filling the buffer with x first shows that the call writes the terminating zero itself.
    std::memset(text, 'x', sizeof text);
    EXPECT_TRUE(QueryPrinterPorts("USB001", text, sizeof text));
    EXPECT_STREQ(text, "Ports:USB,Parallel");
    // Exactly one query packet goes to the printer, and nothing else.
    EXPECT_EQ(Usb()->ReceivedCommands(), (std::vector<sim::Bytes>{Hex("A5 0003 50 E0 71")}));
}

class ManyInterfaces : public Operations {
  protected:
    // These nine codes give a 72-character text, longer than the 63 characters and terminating
    // zero that a 64-byte buffer holds.
    ManyInterfaces() { portCodes = {0, 7, 2, 3, 9, 0, 7, 2, 0}; }
};

TEST_F(ManyInterfaces, PortsTextIsCutToTheCallersBuffer) {
    const std::string full =
        "Ports:Parallel,USB,Network,Network,Network,Parallel,USB,Network,Parallel";
    ASSERT_GT(full.size(), 63u);
    char buffer[80];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_TRUE(QueryPrinterPorts("USB001", buffer, 64));
    EXPECT_EQ(std::string(buffer), full.substr(0, 63));
    // Bytes past the size given to the call must stay untouched.
    for (size_t i = 64; i < sizeof buffer; ++i)
        EXPECT_EQ(buffer[i], '#') << i;

    std::memset(buffer, '#', sizeof buffer);
    // A size of 4 keeps three characters and puts the zero at index 3.
    QueryPrinterPorts("USB001", buffer, 4);
    EXPECT_STREQ(buffer, "Por");
    EXPECT_EQ(buffer[4], '#');
}

TEST_F(Operations, RestoreOnAParallelPortDeliversOfflineCommandOnline) {
    EXPECT_EQ(RestorePrinterDefaults("LPT1"), 0);
    sim::ParallelReport report = Lpt()->Report();
    EXPECT_TRUE(report.errors.empty());
    // The report must list exactly these three packets, in this order.
    EXPECT_EQ(report.commands, (std::vector<sim::Bytes>{Hex("A5 0006 40 E0 E7 0C 01 00"),
                                                        Hex("A5 0005 40 E0 E7 08 00"),
                                                        Hex("A5 0006 40 E0 E7 0C 00 00")}));
}

TEST_F(Operations, RestoreOnUsbReturnsThePrinterToItsDefaults) {
    UseReducedModel();
    std::vector<std::string> items = {"PAPER.SOURCE:TRAY2"};
    ASSERT_EQ(WritePrinterSettings("USB001", items, 0), 0);
    EXPECT_EQ(RestorePrinterDefaults("USB001"), 0);
    TextTable values, choices;
    ASSERT_EQ(ReadPrinterSettings("USB001", values, choices, 0), 0);
    EXPECT_EQ(values["PAPER.SOURCE"], "TRAY1");
}

TEST_F(Operations, PrinterThatNeverAnswersGivesTheDocumentedResults) {
    sim::PrinterBehaviour b;
    b.faults = sim::kFaultNoAnswer;
    Usb()->SetBehaviour(b);
    TextTable values, choices, models;
    // Reading gives -2 and writing gives -3, while the ports query, restore and close still report
    // success.
    EXPECT_EQ(ReadPrinterSettings("USB001", values, choices, 0), -2);
    std::vector<std::string> items = {"PAPER.SOURCE:TRAY2"};
    EXPECT_EQ(WritePrinterSettings("USB001", items, 0), -3);
    EXPECT_FALSE(ProbePrinters({{"k", "USB001"}}, models));
    char text[64];
    EXPECT_TRUE(QueryPrinterPorts("USB001", text, sizeof text));
    EXPECT_STREQ(text, "Ports:");
    EXPECT_EQ(RestorePrinterDefaults("USB001"), 0);
    EXPECT_EQ(CloseSettingsEngine("USB001"), 0);
    // The fake clock counts waits that expired, and the calls above must add up to at least five.
    EXPECT_GE(clock.TimedOutWaits(), 5u);
}

TEST_F(Operations, OfflineModeStaysSetAndReadsDefaults) {
    SetOfflineMode(1);
    TextTable values, choices;
    // In offline mode a read returns 1, whatever its last argument.
    EXPECT_EQ(ReadPrinterSettings("USB001", values, choices, 1), 1);
    EXPECT_EQ(ReadPrinterSettings("USB001", values, choices, 0), 1);
    EXPECT_TRUE(Exchange().offlineMode);
    // No byte reached the USB wire.
    EXPECT_TRUE(Usb()->WireRecord().empty());
}

TEST_F(Operations, CloseFreesTheTablesAndClosesTheOpenPort) {
    TextTable values, choices;
    UseReducedModel();
    ASSERT_EQ(ReadPrinterSettings("USB001", values, choices, 0), 0);
    EXPECT_EQ(CloseSettingsEngine("USB001"), 0);
    EXPECT_TRUE(Templates().readTemplates.empty());
    EXPECT_TRUE(Templates().writeCommands.empty());
    EXPECT_TRUE(Templates().valueNames.empty());
    // The port was closed: sending on it is refused.
    uint8_t cmd[] = {0xA5, 0x00, 0x03, 0x50, 0xE0, 0x71};
    // Null reply pointers are enough here, because the call must refuse with SLC_PORT_NOTOPEN.
    EXPECT_EQ(link::SlcSendCommand("USB001", cmd, sizeof cmd, nullptr, nullptr),
              link::SLC_PORT_NOTOPEN);
}

}  // namespace
}  // namespace nalo::exchange
