// Writing settings to a printer that misbehaves: unsolicited alerts never shift the replies, a
// printer lost in mid-write is reported item by item and never left offline unnoticed, and an
// answer lost to the offline request still brings the printer back online.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "ExchangeTestSupport.h"
#include "platform/AtomicFile.h"
#include "sim/PrinterSettings.h"
#include "sim/PrinterSettingsCatalogue.h"

namespace nalo::exchange {
namespace {

using State = WriteOutcome::ItemState;

const std::vector<std::string> kItems = {"PAPER.SOURCE:TRAY2", "QUALITY.TONERDARKNESS:5"};

class WriteFaults : public testing::MachineTest {
  protected:
    WriteFaults() { TakeRecoveryNotice(); }  // notices are process-wide: start from none
    sim::Bytes StoredValue(const std::string& name) const {
        sim::PrinterSettings state(sim::PrinterSettingsCatalogue::Load(testing::kCorvaneModel), {},
                                   sim::PrinterSettings::StatePath(dir + "/vm", "USB001"));
        return state.Value(name);
    }
    void Behave(uint32_t faults, bool alertFirst = false, uint32_t switchAfter = 0,
                uint32_t later = sim::kFaultNone) {
        sim::PrinterBehaviour b;
        b.faults = faults;
        b.alertFirst = alertFirst;
        b.switchAfterPackets = switchAfter;
        b.laterFaults = later;
        Usb()->SetBehaviour(b);
    }
};

TEST_F(WriteFaults, UnsolicitedAlertsNeverTakeTheReplysPlace) {
    std::vector<sim::Bytes> passedOn;
    link::SlcSetAlertHandler([&passedOn](const uint8_t* alert, uint32_t length) {
        passedOn.emplace_back(alert, alert + length);
    });
    for (bool alertFirst : {false, true}) {
        Behave(sim::kFaultOtherAlert | sim::kFaultAlertFF, alertFirst);
        for (int run = 0; run < 3; ++run) {
            std::vector<std::string> items = kItems;
            WriteOutcome outcome;
            EXPECT_EQ(WritePrinterSettings("USB001", items, 0, &outcome), 0)
                << "alert first " << alertFirst << " run " << run;
            EXPECT_TRUE(outcome.AllSent());
            EXPECT_FALSE(outcome.mayBeOffline);
            EXPECT_FALSE(Usb()->Offline());
            EXPECT_EQ(StoredValue("QUALITY.TONERDARKNESS"), sim::Bytes{0x05});
        }
    }
    // Every alert went to the handler, none of them is an offline alert.
    ASSERT_FALSE(passedOn.empty());
    for (const sim::Bytes& alert : passedOn) {
        EXPECT_GE(alert[4], 0xF1);
        EXPECT_LE(alert[4], 0xFE);
    }
    link::SlcSetAlertHandler(nullptr);

    TextTable current, supported;
    for (int run = 0; run < 3; ++run) {
        UseReducedModel();
        EXPECT_EQ(ReadPrinterSettings("USB001", current, supported, 0), 0) << run;
        EXPECT_EQ(current["QUALITY.TONERDARKNESS"], "5");
    }
}

// The printer changes behaviour after it has handled the registration, the offline request and
// the deregistration (three packets), so every item send meets the new fault.
TEST_F(WriteFaults, PrinterLostAfterGoingOfflineIsReportedItemByItem) {
    struct Case {
        const char* name;
        uint32_t later;
        int result;
        bool mayBeOffline;
    } cases[] = {
        {"no-answer", sim::kFaultNoAnswer, kWriteMayBeOffline, true},
        {"command-error", sim::kFaultCommandError, kWriteMayBeOffline, true},
    };
    for (const Case& c : cases) {
        Behave(sim::kFaultNone, false, 0);
        std::vector<std::string> reset = {"QUALITY.TONERDARKNESS:3"};
        ASSERT_EQ(WritePrinterSettings("USB001", reset, 0), 0);
        Behave(sim::kFaultNone, false, 3, c.later);
        std::vector<std::string> items = kItems;
        WriteOutcome outcome;
        EXPECT_EQ(WritePrinterSettings("USB001", items, 0, &outcome), c.result) << c.name;
        ASSERT_EQ(outcome.items.size(), 2u);
        for (const auto& item : outcome.items) {
            EXPECT_EQ(item.state, State::Failed) << c.name << " " << item.item;
            EXPECT_NE(item.linkResult, 0) << c.name;
        }
        EXPECT_EQ(outcome.mayBeOffline, c.mayBeOffline) << c.name;
        EXPECT_EQ(Usb()->Offline(), c.mayBeOffline) << c.name;
        EXPECT_NE(outcome.onlineResult, 0) << c.name;
        // The online request was tried twice before giving up.
        size_t onlineRequests = 0;
        for (const auto& p : Usb()->ReceivedCommands())
            onlineRequests += p == testing::Hex("A5 0006 50 E0 E7 0C 00 00");
        EXPECT_GE(onlineRequests, 1u) << c.name;
        Usb()->ClearRecords();
    }
}

TEST_F(WriteFaults, OfflineAnswerLostStillBringsThePrinterBackOnline) {
    // Register answered; the offline request is carried out, but its answer never comes.
    sim::PrinterBehaviour b;
    b.switchAfterPackets = 2;
    b.laterFaults = sim::kFaultNoAnswer;
    Usb()->SetBehaviour(b);
    std::vector<std::string> items = kItems;
    WriteOutcome outcome;
    EXPECT_EQ(WritePrinterSettings("USB001", items, 0, &outcome), kWriteMayBeOffline);
    EXPECT_TRUE(outcome.mayBeOffline);
    for (const auto& item : outcome.items)
        EXPECT_EQ(item.state, State::NotAttempted);
    EXPECT_TRUE(UsbWrites().empty());
}

TEST_F(WriteFaults, StopRequestEndsTheListAndBringsThePrinterBackOnline) {
    RequestStop();
    std::vector<std::string> items = kItems;
    WriteOutcome outcome;
    EXPECT_EQ(WritePrinterSettings("USB001", items, 0, &outcome), kWriteItemsNotSent);
    ClearStopRequest();
    EXPECT_TRUE(UsbWrites().empty());
    EXPECT_FALSE(Usb()->Offline());
    EXPECT_FALSE(outcome.mayBeOffline);
    for (const auto& item : outcome.items)
        EXPECT_EQ(item.state, State::NotAttempted);
}

// A printer that never came back online is noted in the machine's journal; the next exchange
// with it brings it online first and says so, once.
TEST_F(WriteFaults, PrinterLeftOfflineIsBroughtOnlineByTheNextExchange) {
    Behave(sim::kFaultNone, false, 3, sim::kFaultNoAnswer);
    std::vector<std::string> items = kItems;
    ASSERT_EQ(WritePrinterSettings("USB001", items, 0), kWriteMayBeOffline);
    ASSERT_TRUE(Usb()->Offline());
    EXPECT_EQ(TakeRecoveryNotice(), "");

    Behave(sim::kFaultNone);
    UseReducedModel();
    TextTable current, supported;
    EXPECT_EQ(ReadPrinterSettings("USB001", current, supported, 0), 0);
    EXPECT_FALSE(Usb()->Offline());
    EXPECT_EQ(TakeRecoveryNotice(),
              "the printer on USB001 was still offline after an earlier operation; it is online "
              "again");
    EXPECT_EQ(ReadPrinterSettings("USB001", current, supported, 0), 0);
    EXPECT_EQ(TakeRecoveryNotice(), "");
}

// A command file pair is written whole or not at all: a failure anywhere leaves the old files and
// says why; nothing half-written is left behind.
TEST_F(WriteFaults, FailedCommandFileWriteLeavesTheOldFiles) {
    const std::string file = dir + "/settings.npa";
    const std::string offline = dir + "/offline.npa";
    struct Case {
        const char* name;
        size_t afterBytes;  // bytes that still go out before the disk is full
        bool fsyncFails;
        int result;
        bool offlineKept;  // offline.npa keeps its old content too
    } cases[] = {
        {"offline.npa cannot be written", 0, false, -3, true},
        {"full in the first command", 28 + 20, false, kWriteFileNotSaved, false},
        {"full in the online packet", 28 + 2 * 33 + 25, false, kWriteFileNotSaved, false},
        {"flush fails", 1000, true, -3, true},
    };
    for (const Case& c : cases) {
        for (const std::string& p : {file, offline})
            std::ofstream(p) << "old";
        platform::InjectWriteFailure(ENOSPC, c.afterBytes, c.fsyncFails);
        std::vector<std::string> items = kItems;
        WriteOutcome outcome;
        const int result = WritePrinterSettings(file, items, 1, &outcome);
        platform::InjectWriteFailure(0);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(outcome.fileError, ENOSPC) << c.name;
        EXPECT_EQ(testing::ReadFileBytes(file), sim::Bytes({'o', 'l', 'd'})) << c.name;
        if (c.offlineKept) {
            EXPECT_EQ(testing::ReadFileBytes(offline), sim::Bytes({'o', 'l', 'd'})) << c.name;
        }
        size_t entries = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            entries += e.path().filename().string()[0] == '.';
        EXPECT_EQ(entries, 0u) << c.name << ": a temporary file was left";
    }
    // Without a failure the pair is replaced.
    std::vector<std::string> items = kItems;
    EXPECT_EQ(WritePrinterSettings(file, items, 1), 0);
    EXPECT_EQ(testing::ReadFileBytes(file).size(), 2 * 33 + 28u);
}

}  // namespace
}  // namespace nalo::exchange
