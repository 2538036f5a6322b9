// Reading settings through the link from a virtual printer: the request on the wire, the
// acceptability check and its one reconnection, the paths without read-back, and the printer's
// own settings side.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "ExchangeTestSupport.h"
#include "exchange/ExchangeState.h"
#include "sim/PrinterSettings.h"
#include "sim/PrinterSettingsOptions.h"

namespace nalo::exchange {
namespace {

using testing::Concat;
using testing::Hex;

// Answers settings reads with prepared replies, in order (the last one repeats); everything else
// is left to the printer's command-error answer.
class ScriptedReads : public sim::SettingsResponder {
  public:
    explicit ScriptedReads(std::vector<sim::Bytes> replies) : replies_(std::move(replies)) {}

    std::optional<sim::Bytes> Answer(const sim::Bytes& packet,
                                     const sim::CommandContext&) override {
        if (packet.size() < 7 || packet[4] != 0xE0 || packet[5] != 0xB2 || packet[6] != 0x01)
            return std::nullopt;
        std::lock_guard<std::mutex> lock(mutex_);
        sim::Bytes reply = replies_[std::min(next_, replies_.size() - 1)];
        ++next_;
        return reply;
    }

  private:
    std::mutex mutex_;
    std::vector<sim::Bytes> replies_;
    size_t next_ = 0;  // guarded by mutex_
};

// A whole read reply: header (length field right, echo bytes given) and the records, padded with
// skipped-status records to size bytes.
sim::Bytes ReadReply(const sim::Bytes& records, size_t size, uint8_t echo4 = 0xE0,
                     uint8_t echo5 = 0xB2) {
    sim::Bytes reply =
        Concat({Hex("A5 0000 40"), {echo4, echo5}, Hex("00 00 00 00 00 00"), records});
    const auto pad = Hex("77 77 21");  // status 0x21: three bytes, nothing stored
    while (reply.size() + 3 <= size)
        reply.insert(reply.end(), pad.begin(), pad.end());
    while (reply.size() < size)
        reply.push_back(0x21);
    size_t length = reply.size() - 3;
    reply[1] = static_cast<uint8_t>(length >> 8);
    reply[2] = static_cast<uint8_t>(length);
    return reply;
}

// S.LIST (id 01 02): kind 2, W = 1, current position 1, default 0, entries 01 and 02.
const auto kListRecord =
    Hex("01 02 | 00 | 00 00 | 00 00 00 00 | 00 00 | 02 | 00 00 | 00 01 | 00 01 | 00 00 | 00 02 |"
        "01 00 00 | 02 00 00");

size_t CountReads(const std::vector<sim::Bytes>& packets) {
    return std::count_if(packets.begin(), packets.end(), [](const sim::Bytes& p) {
        return p.size() > 6 && p[4] == 0xE0 && p[5] == 0xB2 && p[6] == 0x01;
    });
}

class ReadSettings : public testing::MachineTest {
  protected:
    void Script(std::vector<sim::Bytes> replies) {
        testing::InstallTemplates({"S.LIST=0102", "S.NUM=0010", "S.TEXT=0030"},
                                  {"S.LIST:V1=01", "*S.LIST:V2=02", "S.NUM:1..10=00", "S.TEXT:="});
        vm->SetResponder("USB001", std::make_shared<ScriptedReads>(std::move(replies)));
    }
    TextTable current, supported;
};

TEST_F(ReadSettings, ThreeSettingsGoOutInOneEighteenByteRequest) {
    Script({ReadReply(kListRecord, 100)});
    EXPECT_EQ(ReadPrinterSettings("USB001", current, supported, 0), 0);
    auto received = Usb()->ReceivedCommands();
    ASSERT_EQ(received.size(), 1u);
    // A5 | length 15 | 50 | E0 B2 | read | 00 00 00 00 | three | 0102 0010 0030 (name order)
    EXPECT_EQ(received[0], Hex("A5 000F 50 E0B2 01 00000000 03 | 0102 | 0010 | 0030"));
    EXPECT_EQ(current["S.LIST"], "V2");
    EXPECT_EQ(supported["S.LIST"],
              "Setting(NumSettings=2;DefaultSetting=V1;CurSetting=V2;OtherSettings=V1)");
    EXPECT_EQ(Exchange().settingIdNames.at("0030"), "S.TEXT");
}

struct AcceptCase {
    const char* name;
    std::vector<sim::Bytes> replies;
    int result;
    size_t requests;
};

class ReadAcceptance : public ReadSettings, public ::testing::WithParamInterface<AcceptCase> {};

TEST_P(ReadAcceptance, OneReconnectionAtMost) {
    const AcceptCase& c = GetParam();
    Script(c.replies);
    current["S.LIST"] = "OLD";
    EXPECT_EQ(ReadPrinterSettings("USB001", current, supported, 0), c.result);
    EXPECT_EQ(CountReads(Usb()->ReceivedCommands()), c.requests);
    EXPECT_EQ(current["S.LIST"], c.result == 0 ? "V2" : "OLD");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadAcceptance,
    ::testing::Values(AcceptCase{"HundredBytesAccepted", {ReadReply(kListRecord, 100)}, 0, 1},
                      AcceptCase{"NinetyNineBytesTwice", {ReadReply(kListRecord, 99)}, -2, 2},
                      AcceptCase{"NinetyNineThenHundred",
                                 {ReadReply(kListRecord, 99), ReadReply(kListRecord, 100)},
                                 0,
                                 2},
                      // A reply carrying another command's code is not the read's reply: the
                      // link waits on and the read times out, without a second request.
                      AcceptCase{"WrongCommandEcho", {ReadReply(kListRecord, 120, 0xE1)}, -2, 1},
                      AcceptCase{
                          "WrongFirstDataByte",
                          {ReadReply(kListRecord, 120, 0xE0, 0xB3), ReadReply(kListRecord, 120)},
                          0,
                          2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadSettings, ParallelPortGivesRegionalDefaultsWithoutSendingAnything) {
    supported["KEEP"] = "untouched";
    current["OTHER"] = "kept";
    EXPECT_EQ(ReadPrinterSettings("LPT1", current, supported, 1), 1);
    TextTable nonUs;
    GetModelDefaults("", nonUs, 1);
    ASSERT_FALSE(nonUs.empty());
    for (const auto& [name, value] : nonUs)
        EXPECT_EQ(current[name], value) << name;
    EXPECT_EQ(current["OTHER"], "kept");
    EXPECT_EQ(supported, (TextTable{{"KEEP", "untouched"}}));
    link::SlcClosePort("LPT1");
    EXPECT_TRUE(Lpt()->Report().items.empty());
}

TEST_F(ReadSettings, OfflineModeReadsDefaultsWithoutOpeningTheUsbPort) {
    SetOfflineMode(1);
    EXPECT_EQ(ReadPrinterSettings("USB001", current, supported, 0), 1);
    EXPECT_EQ(current["PAPER.SOURCE"], "TRAY1");
    EXPECT_TRUE(supported.empty());
    EXPECT_TRUE(Usb()->WireRecord().empty());
}

TEST_F(ReadSettings, PortThatCannotOpen) {
    EXPECT_EQ(ReadPrinterSettings("USB007", current, supported, 0), -1);
}

TEST_F(ReadSettings, PrinterThatNeverAnswersGivesMinusTwoWithoutRetry) {
    sim::PrinterBehaviour b;
    b.faults = sim::kFaultNoAnswer;
    Usb()->SetBehaviour(b);
    EXPECT_EQ(ReadPrinterSettings("USB001", current, supported, 0), -2);
    EXPECT_EQ(CountReads(Usb()->ReceivedCommands()), 1u);
    EXPECT_TRUE(current.empty());
}

// The printer's own settings side: every readable setting of the model reported, list settings
// with their choices, numbers and texts without.
TEST_F(ReadSettings, PrinterReportsEverySetting) {
    UseReducedModel();
    EXPECT_EQ(ReadPrinterSettings("USB001", current, supported, 0), 0);
    EXPECT_EQ(current.size(), Templates().readTemplates.size());
    EXPECT_EQ(current["PAPER.SOURCE"], "TRAY1");
    EXPECT_EQ(supported["PAPER.SOURCE"].rfind(
                  "Setting(NumSettings=5;DefaultSetting=TRAY1;CurSetting=TRAY1;OtherSettings=", 0),
              0u)
        << supported["PAPER.SOURCE"];
    EXPECT_EQ(current["QUALITY.TONERDARKNESS"], "7");
    EXPECT_EQ(current.count(""), 0u);
}

class ReadMissingSetting : public ReadSettings {
  protected:
    void BeforeOpen() override {
        sim::PrinterSettingsConfig config;
        config.missingSettings = {"Finish.Duplex"};
        ASSERT_TRUE(sim::SavePrinterSettingsOptions(dir + "/vm", "USB001", config));
    }
};

TEST_F(ReadMissingSetting, SettingTheVariantLacksKeepsItsPreviousEntries) {
    UseReducedModel();
    current["FINISH.DUPLEX"] = "OLD";
    supported["FINISH.DUPLEX"] = "OLD CHOICES";
    EXPECT_EQ(ReadPrinterSettings("USB001", current, supported, 0), 0);
    EXPECT_EQ(current["FINISH.DUPLEX"], "OLD");
    EXPECT_EQ(supported["FINISH.DUPLEX"], "OLD CHOICES");
    EXPECT_EQ(current["PAPER.SOURCE"], "TRAY1");
}

}  // namespace
}  // namespace nalo::exchange
