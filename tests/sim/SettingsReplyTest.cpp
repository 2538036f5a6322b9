// The virtual printer's settings read reply: the records of every value layout byte for byte, the
// same reply read back by the exchange's own decoder, padding to the reply's minimum size, missing
// settings, and the size of the reply for the shipped model files.
#include <gtest/gtest.h>

#include "exchange/SettingsReply.h"
#include "exchange/Templates.h"
#include "model/IniFile.h"
#include "model/ModelFiles.h"
#include "sim/PrinterSettings.h"

using namespace nalo::sim;
namespace ex = nalo::exchange;

namespace {

// One setting of every layout: identifiers are chosen by their low byte (see LayoutFor).
const char* const kReadSection[] = {
    "Finish.Duplex=0100",            // list, kind 2
    "Finish.DuplexBind=0101",        // list, kind 2
    "SETUP.ENERGYCONSERVE=0102",     // list, kind 1 by position
    "Parallel.AdvancedStatus=0103",  // list, kind 1 by value
    "QUALITY.TONERDARKNESS=0204",    // number, kind 0
    "Setup.PowerSaver=0207",         // number, kind 1 by value
    "Custom.Name1=0208",             // text, kind 0
};
const char* const kWriteSection[] = {
    "*Finish.Duplex:Off=00",
    "Finish.Duplex:On=01",
    "*Finish.DuplexBind:Long=01",
    "Finish.DuplexBind:Short=02",
    "*SETUP.ENERGYCONSERVE:V1=01",
    "**SETUP.ENERGYCONSERVE:V2=02",
    "Parallel.AdvancedStatus:Off=00",
    "*Parallel.AdvancedStatus:On=01",
    "*QUALITY.TONERDARKNESS:1..8..10=0000",
    "*Setup.PowerSaver:1..240=0000",
    "Setup.PowerSaver:Disabled=FFFF",
    "Custom.Name1:=",
};

std::string FixtureText() {
    std::string text = "[NPA READ SETTING]\n";
    for (const char* l : kReadSection)
        text += std::string(l) + "\n";
    text += "[NPA WRITE VALUES]\n";
    for (const char* l : kWriteSection)
        text += std::string(l) + "\n";
    return text;
}

PrinterSettingsCatalogue FixtureCatalogue() {
    return PrinterSettingsCatalogue::FromIni(*nalo::model::IniFile::FromText(FixtureText()));
}

Bytes Hex(const char* text) {
    auto bytes = npa::ParseHex(text);
    EXPECT_TRUE(bytes.has_value()) << text;
    return bytes.value_or(Bytes());
}

std::vector<uint16_t> AllIds() {
    return {0x0100, 0x0101, 0x0102, 0x0103, 0x0204, 0x0207, 0x0208};
}

// The exchange's tables loaded from the same fixture, so its decoder reads the printer's reply.
class SettingsReplyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ex::ResetTemplates();
        std::vector<std::string> read(std::begin(kReadSection), std::end(kReadSection));
        std::vector<std::string> write(std::begin(kWriteSection), std::end(kWriteSection));
        ex::LoadTemplateLines(ex::Templates(), read, write);
        ex::BuildReadRequest(ex::Templates().readTemplates, idNames_);
    }
    void TearDown() override { ex::ResetTemplates(); }

    void Decode(const Bytes& reply) {
        ex::DecodeOutcome out =
            ex::DecodeSettingsReply(reply.data(), reply.size(), idNames_, current_, supported_);
        EXPECT_FALSE(out.truncated);
    }

    static PrinterSettingsConfig Config(size_t minReply = 0) {
        PrinterSettingsConfig c;
        c.style.entryTextMax = 2;
        c.minReplySize = minReply;
        return c;
    }

    ex::TextTable idNames_;
    ex::TextTable current_;
    ex::TextTable supported_;
};

TEST_F(SettingsReplyTest, RecordsOfEveryLayoutByteForByte) {
    PrinterSettings printer(FixtureCatalogue(), Config(), "");
    // id | status | A (low first) | 4 + A bytes | B (low first) | B bytes | kind | 2 bytes | block
    const Bytes expected = Hex(
        "A5 00 DD | 40 | E0 | B2 01 00 00 00 00 07"
        // Finish.Duplex, kind 2: W, current pos, default pos, N, entries (value, L low first, text)
        "| 01 00 | 00 | 00 00 | 00 00 00 00 | 01 00 | 00 | 02 | 00 00"
        "  | 00 01 | 00 00 | 00 00 | 00 02 | 00 02 00 4F 46 | 01 02 00 4F 4E"
        // Finish.DuplexBind, kind 2 with A = 1
        "| 01 01 | 00 | 01 00 | 00 00 00 00 00 | 01 00 | 00 | 02 | 00 00"
        "  | 00 01 | 00 00 | 00 00 | 00 02 | 01 02 00 4C 4F | 02 02 00 53 48"
        // SETUP.ENERGYCONSERVE, kind 1 flag 0: W, first, last, default, current pos, default pos,
        // N, entries (value, L high first, text)
        "| 01 02 | 00 | 00 00 | 00 00 00 00 | 01 00 | 00 | 01 | 00 00"
        "  | 00 | 00 01 | 01 | 02 | 01 | 00 | 00 | 00 02 | 01 00 02 56 31 | 02 00 02 56 32"
        // Parallel.AdvancedStatus, kind 1 flag 02: current and default given as values
        "| 01 03 | 00 | 01 00 | 00 00 00 00 00 | 01 00 | 00 | 01 | 00 00"
        "  | 02 | 00 01 | 00 | 01 | 01 | 01 | 01 | 00 02 | 00 00 02 4F 46 | 01 00 02 4F 4E"
        // QUALITY.TONERDARKNESS, kind 0: 2 bytes, W, value (default 8 of 1..8..10)
        "| 02 04 | 00 | 00 00 | 00 00 00 00 | 00 00 | 00 | 00 00 00 00 | 00 02 | 00 08"
        // Setup.PowerSaver, kind 1 flag 02: min, max, default, current, default, fixed values
        "| 02 07 | 00 | 01 00 | 00 00 00 00 00 | 00 00 | 01 | 00 00"
        "  | 02 | 00 02 | 00 01 | 00 F0 | 00 01 | 00 01 | 00 01 | 00 01 | FF FF 00 02 44 49"
        // Custom.Name1, kind 0 holding the empty text
        "| 02 08 | 00 | 00 00 | 00 00 00 00 | 00 00 | 00 | 00 00 00 00 | 00 00");
    Bytes reply = printer.ReadReply(AllIds());
    EXPECT_EQ(npa::Hex(reply), npa::Hex(expected));

    Decode(reply);
    EXPECT_EQ(current_["FINISH.DUPLEX"], "OFF");
    EXPECT_EQ(supported_["FINISH.DUPLEX"],
              "Setting(NumSettings=2;DefaultSetting=OFF;CurSetting=OFF;OtherSettings=ON)");
    EXPECT_EQ(current_["FINISH.DUPLEXBIND"], "LONG");
    EXPECT_EQ(current_["SETUP.ENERGYCONSERVE"], "V1");
    EXPECT_EQ(current_["PARALLEL.ADVANCEDSTATUS"], "ON");
    EXPECT_EQ(current_["QUALITY.TONERDARKNESS"], "8");
    EXPECT_EQ(current_["SETUP.POWERSAVER"], "1");
    EXPECT_EQ(current_["CUSTOM.NAME1"], "");
    EXPECT_EQ(current_.count(""), 0u);
}

TEST_F(SettingsReplyTest, ChangedValuesOfEveryLayoutReadBackThroughTheExchangeDecoder) {
    PrinterSettings printer(FixtureCatalogue(), Config(), "");
    struct Case {
        const char* name;
        Bytes value;
        const char* text;
    };
    const Case cases[] = {
        {"Finish.Duplex", {0x01}, "ON"},
        {"Finish.DuplexBind", {0x02}, "SHORT"},
        {"SETUP.ENERGYCONSERVE", {0x02}, "V2"},  // position 1 of kind 1
        {"Parallel.AdvancedStatus", {0x00}, "OFF"},
        {"QUALITY.TONERDARKNESS", {0x00, 0x03}, "3"},
        {"Setup.PowerSaver", {0xFF, 0xFF}, "DISABLED"},
        {"Custom.Name1", {'A', 'B', 'C'}, "ABC"},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(printer.SetValue(c.name, c.value)) << c.name;
    Decode(printer.ReadReply(AllIds()));
    for (const Case& c : cases) {
        std::string upper = ex::UpperAscii(c.name);
        EXPECT_EQ(current_[upper], c.text) << c.name;
    }
    EXPECT_EQ(supported_["FINISH.DUPLEX"],
              "Setting(NumSettings=2;DefaultSetting=OFF;CurSetting=ON;OtherSettings=OFF)");

    // A number in range but not a fixed value, through kind 1 by value.
    ASSERT_TRUE(printer.SetValue("Setup.PowerSaver", {0x00, 0xF0}));
    Decode(printer.ReadReply({0x0207}));
    EXPECT_EQ(current_["SETUP.POWERSAVER"], "240");
}

TEST_F(SettingsReplyTest, MissingAndUnknownSettingsAreNotReported) {
    PrinterSettingsConfig config = Config();
    config.missingSettings = {"finish.duplexbind"};
    PrinterSettings printer(FixtureCatalogue(), config, "");
    current_["FINISH.DUPLEXBIND"] = "EARLIER";
    Bytes reply = printer.ReadReply({0x0101, 0x0F0F, 0x0204});
    // Records: 01 01 21 (option not installed), 0F 0F 02 (unknown), then the number.
    const Bytes head = Hex("B2 01 00 00 00 00 03 | 01 01 21 | 0F 0F 02 | 02 04 00");
    ASSERT_GE(reply.size(), 5 + head.size());
    EXPECT_EQ(
        npa::Hex(Bytes(reply.begin() + 5, reply.begin() + 5 + static_cast<long>(head.size()))),
        npa::Hex(head));
    Decode(reply);
    EXPECT_EQ(current_["FINISH.DUPLEXBIND"], "EARLIER");
    EXPECT_EQ(current_["QUALITY.TONERDARKNESS"], "8");
    EXPECT_EQ(current_.count(""), 0u);
}

TEST_F(SettingsReplyTest, ShortReplyIsPaddedInsideTheFirstRecord) {
    PrinterSettings printer(FixtureCatalogue(), Config(100), "");
    Bytes reply = printer.ReadReply({0x0F0F, 0x0204});
    ASSERT_EQ(reply.size(), 100u);
    // The first reported record's A block grew (low byte first) by the shortfall.
    EXPECT_EQ(reply[15], 0x02);
    EXPECT_EQ(reply[16], 0x04);
    EXPECT_EQ(reply[17], 0x00);
    const size_t a = reply[18] | reply[19] << 8;
    EXPECT_EQ(a, 100u - 12 - 3 - 20);
    Decode(reply);
    EXPECT_EQ(current_["QUALITY.TONERDARKNESS"], "8");
    EXPECT_EQ(current_.size(), 1u);

    // Nothing reported: nothing to pad.
    EXPECT_EQ(printer.ReadReply({0x0F0F}).size(), 15u);
}

TEST_F(SettingsReplyTest, AnswerEchoesTheRequestAndSplitsNothingItself) {
    PrinterSettings printer(FixtureCatalogue(), Config(100), "");
    // A5 | len | flags 50 | E0 | B2 read | 4 reserved | c = 2 | ids
    const Bytes request = Hex("A5 00 0D | 50 | E0 | B2 01 | 00 00 00 00 | 02 | 02 04 | 01 00");
    auto reply = printer.Answer(request, CommandContext{false, false, true});
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(npa::Hex(Bytes(reply->begin(), reply->begin() + 12)),
              npa::Hex(Hex("A5 00 61 40 E0 B2 01 00 00 00 00 02")));
    Decode(*reply);
    EXPECT_EQ(current_["QUALITY.TONERDARKNESS"], "8");
    EXPECT_EQ(current_["FINISH.DUPLEX"], "OFF");
}

TEST_F(SettingsReplyTest, ReplyNeverOutgrowsItsLengthField) {
    PrinterSettings printer(FixtureCatalogue(), Config(), "");
    Bytes reply = printer.ReadReply(std::vector<uint16_t>(20000, 0x0100));
    EXPECT_GT(reply.size(), 60000u);
    EXPECT_LE(reply.size(), 0xFFFFu + 3);
    EXPECT_EQ(npa::LengthField(reply) + 3u, reply.size());
    EXPECT_EQ((reply.size() - 12) % 33, 0u) << "whole records only";
}

// The shipped model files: the full reply of every file, with and without the duplex unit, must
// fit the exchange's read buffer (8192 bytes, also what the bidi path takes in one reply) and
// reach its minimum of 100 bytes. (With every catalogue setting readable it takes about 4.5 KB,
// which is why the link's reply slots hold 8192 bytes.)
TEST(SettingsReplyShipped, FullReplyOfEveryShippedModelFitsTheReadBuffer) {
    std::vector<std::string> files;
    nalo::model::FindModelFiles(files, std::string(NALO_SOURCE_DIR) + "/cfg");
    ASSERT_FALSE(files.empty()) << "no model files in cfg/";
    for (const std::string& file : files) {
        PrinterSettingsCatalogue cat = PrinterSettingsCatalogue::Load(file);
        ASSERT_FALSE(cat.Settings().empty()) << file;
        std::vector<uint16_t> ids;
        for (const auto& s : cat.Settings())
            ids.push_back(s.Id());
        for (bool duplexLess : {false, true}) {
            PrinterSettingsConfig config;
            if (duplexLess)
                config.missingSettings = {"Finish.Duplex", "Finish.DuplexBind"};
            PrinterSettings printer(cat, config, "");
            Bytes reply = printer.ReadReply(ids);
            EXPECT_LE(reply.size(), 8192u) << file;
            EXPECT_GE(reply.size(), 100u) << file;
            EXPECT_EQ(npa::LengthField(reply) + 3u, reply.size()) << file;
        }
    }
}

}  // namespace
