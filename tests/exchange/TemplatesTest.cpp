// NPA command templates: loading the fixture's two sections, marks and defaults, composing write
// commands, decoding value bytes, and ResetDelay from a temporary registry.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "exchange/Templates.h"
#include "platform/Platform.h"
#include "platform/Registry.h"
#include "platform/linux/LinuxPlatform.h"

namespace nalo::exchange {
namespace {

const std::string kFixture = NALO_SOURCE_DIR "/tests/exchange/fixtures/templates.ini";
constexpr const char* kAppKey = "Software\\Corvane\\Nalo Setup\\NALO80";

// The identifier bytes as the fixture's [NPA READ SETTING] line writes them, read straight from
// the file text (not through the loader under test).
ByteString FixtureId(const std::string& name) {
    std::ifstream in(kFixture);
    std::string line;
    bool inRead = false;
    while (std::getline(in, line)) {
        if (line.rfind("[", 0) == 0)
            inRead = line == "[NPA READ SETTING]";
        if (inRead && line.rfind(name + "=", 0) == 0) {
            std::string hex = line.substr(name.size() + 1);
            return {static_cast<uint8_t>(std::stoul(hex.substr(0, 2), nullptr, 16)),
                    static_cast<uint8_t>(std::stoul(hex.substr(2, 2), nullptr, 16))};
        }
    }
    ADD_FAILURE() << name << " has no line in the fixture";
    return {0, 0};
}

// A write command: the head of the load layout, the fixture's identifier, then the value bytes.
ByteString Command(const std::string& name, uint8_t lengthLow, uint8_t valueLengthHigh,
                   uint8_t valueLengthLow, const ByteString& value) {
    ByteString id = FixtureId(name);
    ByteString cmd = {0xA5,  0x00,  lengthLow,       0x50,          0xE0, 0xB2, 0x03, 0x00, 0x01,
                      id[0], id[1], valueLengthHigh, valueLengthLow};
    for (uint8_t b : value)
        cmd.push_back(b);
    return cmd;
}

std::string Hex(const std::optional<ByteString>& b) {
    return b ? FormatHex(b->data(), b->size()) : "(no command)";
}

// Each test gets fresh template tables and a registry store of its own in a temporary folder.
class TemplatesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/nalo-templates-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        registry_ = std::make_unique<platform::Registry>(dir_ + "/registry.reg");
        platform::Platform ctx = platform::linuxbackend::DefaultPlatform();
        ctx.registry = registry_.get();
        ctx.stateDir = dir_;
        scope_ = std::make_unique<platform::PlatformScope>(ctx);
        ResetTemplates();
    }
    void TearDown() override {
        ResetTemplates();
        scope_.reset();
        std::filesystem::remove_all(dir_);
    }
    void LoadFixture() {
        SetModelFile(kFixture);
        EnsureTemplatesLoaded();
    }

    std::string dir_;
    std::unique_ptr<platform::Registry> registry_;
    std::unique_ptr<platform::PlatformScope> scope_;
};

TEST_F(TemplatesTest, ComposesTheCommandOfEachItemFromTheFixture) {
    LoadFixture();
    struct Case {
        std::string item;
        std::optional<ByteString> expected;
    };
    const std::vector<Case> cases = {
        // A listed value: 14 bytes, length low byte 0B, value length 1, value 01.
        {"SETUP.ENERGYCONSERVE:V1", Command("SETUP.ENERGYCONSERVE", 0x0B, 0, 1, {0x01})},
        // A mixed-case line is stored upper-cased.
        {"PARALLEL.ADVANCEDSTATUS:ON", Command("PARALLEL.ADVANCEDSTATUS", 0x0B, 0, 1, {0x01})},
        // "**" registers the line like a plain one.
        {"PARALLEL.ADVANCEDSTATUS:V2", Command("PARALLEL.ADVANCEDSTATUS", 0x0B, 0, 1, {0x02})},
        // A number of a two-byte range: 00 07.
        {"QUALITY.TONERDARKNESS:7", Command("QUALITY.TONERDARKNESS", 0x0C, 0, 2, {0x00, 0x07})},
        // A text: the 13-byte head followed by the text, both length fields counting it.
        {"PAPER.CUSTOM1NAME:ABC", Command("PAPER.CUSTOM1NAME", 0x0D, 0, 3, {0x41, 0x42, 0x43})},
        {"PAPER.CUSTOM1NAME:", Command("PAPER.CUSTOM1NAME", 0x0A, 0, 0, {})},
        // A text line that carries a byte of its own: the value length counts it as well.
        {"PAPER.CUSTOM2NAME:BC", Command("PAPER.CUSTOM2NAME", 0x0D, 0, 3, {0x41, 0x42, 0x43})},
        // Width 4, and a negative number in width 1 (modulo 256).
        {"SETUP.WAITTIMEOUT:65535",
         Command("SETUP.WAITTIMEOUT", 0x0E, 0, 4, {0x00, 0x00, 0xFF, 0xFF})},
        {"SETUP.BYTE:-1", Command("SETUP.BYTE", 0x0B, 0, 1, {0xFF})},
        // A width other than 1, 2 or 4 keeps the bytes of the line.
        {"SETUP.WIDE:7", Command("SETUP.WIDE", 0x0F, 0, 5, {0, 0, 0, 0, 0})},
        // atoi: leading digits only, none give 0.
        {"FINISH.COPIES:12ABC", Command("FINISH.COPIES", 0x0C, 0, 2, {0x00, 0x0C})},
        {"FINISH.COPIES:ABC", Command("FINISH.COPIES", 0x0C, 0, 2, {0x00, 0x00})},
        {"FINISH.COPIES:300", Command("FINISH.COPIES", 0x0C, 0, 2, {0x01, 0x2C})},
        // Exactly 245 value bytes still fit.
        {"LONG.VALUE:OK", Command("LONG.VALUE", 0xFF, 0, 245, ByteString(245, 0))},
        // No command: "***" registers nothing, unknown value, unknown setting, a setting
        // without an identifier, an identifier of one byte, more than 245 value bytes.
        {"PARALLEL.MODE1:V2", std::nullopt},
        {"SETUP.ENERGYCONSERVE:V9", std::nullopt},
        {"NOT.A.SETTING:1", std::nullopt},
        {"NO.IDENTIFIER:X", std::nullopt},
        {"SHORT.ID:X", std::nullopt},
        {"LONG.VALUE:TOOLONG", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Hex(ComposeWriteCommand(c.item)), Hex(c.expected)) << c.item;
    }
}

TEST_F(TemplatesTest, MarksRecordDefaultsAndRegisterLines) {
    LoadFixture();
    const TemplateState& t = Templates();
    // "*": both regions, and the line is registered.
    EXPECT_EQ(t.usDefaults.at("SETUP.ENERGYCONSERVE"), "V1");
    EXPECT_EQ(t.nonUsDefaults.at("SETUP.ENERGYCONSERVE"), "V1");
    EXPECT_EQ(t.valueNames.at("SETUP.ENERGYCONSERVE").at("01"), "V1");
    // "**": the other regions only, registered.
    EXPECT_EQ(t.usDefaults.count("PARALLEL.ADVANCEDSTATUS"), 0u);
    EXPECT_EQ(t.nonUsDefaults.at("PARALLEL.ADVANCEDSTATUS"), "V2");
    EXPECT_EQ(t.writeCommands.count("PARALLEL.ADVANCEDSTATUS:V2"), 1u);
    // "***": the other regions' default only; neither value name nor command.
    EXPECT_EQ(t.usDefaults.count("PARALLEL.MODE1"), 0u);
    EXPECT_EQ(t.nonUsDefaults.at("PARALLEL.MODE1"), "V2");
    EXPECT_EQ(t.valueNames.count("PARALLEL.MODE1"), 0u);
    EXPECT_EQ(t.writeCommands.count("PARALLEL.MODE1:V2"), 0u);
    // A range: keyed by the name; MIN..MAX records the empty default, MIN..DEF..MAX the middle.
    EXPECT_TRUE(t.IsNumericSetting("QUALITY.TONERDARKNESS"));
    EXPECT_EQ(t.writeCommands.count("QUALITY.TONERDARKNESS"), 1u);
    EXPECT_EQ(t.writeCommands.count("QUALITY.TONERDARKNESS:1..10"), 0u);
    EXPECT_EQ(t.usDefaults.at("QUALITY.TONERDARKNESS"), "");
    EXPECT_EQ(t.usDefaults.at("QUALITY.DARKNESS8"), "8");
    // An empty value text: a text setting keyed by its name.
    EXPECT_TRUE(t.IsTextSetting("PAPER.CUSTOM1NAME"));
    EXPECT_EQ(t.writeCommands.count("PAPER.CUSTOM1NAME"), 1u);
    // An incomplete identifier keeps the setting out of the read templates.
    EXPECT_EQ(t.readTemplates.count("SHORT.ID"), 0u);
    EXPECT_EQ(t.readTemplates.at("SETUP.ENERGYCONSERVE"), FixtureId("SETUP.ENERGYCONSERVE"));
}

TEST_F(TemplatesTest, DecodesValueBytes) {
    LoadFixture();
    struct Case {
        std::string name;
        ByteString bytes;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"PARALLEL.ADVANCEDSTATUS", {0x01}, "ON"},
        {"PARALLEL.ADVANCEDSTATUS", {0x07}, ""},  // neither listed, text nor number
        {"FINISH.COPIES", {0x01, 0x2C}, "300"},
        {"FINISH.COPIES", {0x00, 0x00}, "1..999"},  // a listed hex wins over the number
        {"SETUP.WAITTIMEOUT", {0xFF, 0xFF, 0xFF, 0xFE}, "-2"},
        {"SETUP.WAITTIMEOUT", {0xFF, 0xFF, 0xFF, 0xFF}, "15..65535"},
        {"SETUP.BYTE", {0x80}, "128"},
        {"QUALITY.TONERDARKNESS", {0x00}, "0"},
        // Wider than 4 bytes: exact when the lead bytes only extend the sign, else the hex text.
        {"SETUP.WIDE", {0x00, 0x00, 0x00, 0x01, 0x2C}, "300"},
        {"SETUP.WIDE", {0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, "-2"},
        {"SETUP.WIDE", {0x00, 0xFF, 0xFF, 0xFF, 0xFE}, "00FFFFFFFE"},
        {"SETUP.WIDE", {0x01, 0x00, 0x00, 0x00, 0x00}, "0100000000"},
        // Text up to the first NUL, never beyond the count.
        {"PAPER.CUSTOM1NAME", {'A', 'B', 0, 'C'}, "AB"},
        {"PAPER.CUSTOM1NAME", {'A', 'B', 'C'}, "ABC"},
        // A name in both lists: the number replaces the text.
        {"SETUP.MIXED", {0x41}, "65"},
        {"SETUP.ENERGYCONSERVE", {}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeSettingValue(c.name, c.bytes.data(), c.bytes.size()), c.expected)
            << c.name << " " << FormatHex(c.bytes.data(), c.bytes.size());
    }
    // The count bounds the read: only the first two of four bytes are looked at.
    const uint8_t text[] = {'X', 'Y', 'Z', 'W'};
    EXPECT_EQ(DecodeSettingValue("PAPER.CUSTOM1NAME", text, 2), "XY");
    const uint8_t number[] = {0x01, 0x2C, 0xFF, 0xFF};
    EXPECT_EQ(DecodeSettingValue("FINISH.COPIES", number, 2), "300");
}

TEST_F(TemplatesTest, ANumberItemChangesTheStoredCommand) {
    LoadFixture();
    ASSERT_TRUE(ComposeWriteCommand("QUALITY.TONERDARKNESS:7"));
    EXPECT_EQ(Hex(Templates().writeCommands.at("QUALITY.TONERDARKNESS")),
              Hex(Command("QUALITY.TONERDARKNESS", 0x0C, 0, 2, {0x00, 0x07})));
    // A text item builds a new command each time and leaves the stored head alone.
    ASSERT_TRUE(ComposeWriteCommand("PAPER.CUSTOM1NAME:LONGER"));
    EXPECT_EQ(Templates().writeCommands.at("PAPER.CUSTOM1NAME").size(), 13u);
}

TEST_F(TemplatesTest, RefusesATextThatOverflowsTheLengthFields) {
    LoadFixture();
    bool textOrNumeric = false;
    auto fits = ComposeWriteCommand("PAPER.CUSTOM1NAME:" + std::string(245, 'A'), &textOrNumeric);
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->size(), 13u + 245u);
    EXPECT_EQ((*fits)[2], 0xFF);
    EXPECT_EQ((*fits)[12], 245);
    EXPECT_FALSE(ComposeWriteCommand("PAPER.CUSTOM1NAME:" + std::string(246, 'A'), &textOrNumeric));
    EXPECT_TRUE(textOrNumeric);  // so a write list stops there
    EXPECT_FALSE(ComposeWriteCommand("PAPER.CUSTOM2NAME:" + std::string(245, 'A')));
    ComposeWriteCommand("SETUP.ENERGYCONSERVE:V9", &textOrNumeric);
    EXPECT_FALSE(textOrNumeric);
}

TEST_F(TemplatesTest, LoadsOncePerProcess) {
    LoadFixture();
    SetModelFile("/nonexistent/model.ini");
    EnsureTemplatesLoaded();
    EXPECT_EQ(Templates().readTemplates.count("SETUP.ENERGYCONSERVE"), 1u);
    EXPECT_EQ(Templates().modelFilePath, "/nonexistent/model.ini");
}

TEST_F(TemplatesTest, AMissingFileGivesEmptyTables) {
    SetModelFile(dir_ + "/missing.ini");
    EnsureTemplatesLoaded();
    EXPECT_TRUE(Templates().loaded);
    EXPECT_TRUE(Templates().readTemplates.empty());
    EXPECT_TRUE(Templates().writeCommands.empty());
    EXPECT_FALSE(ComposeWriteCommand("SETUP.ENERGYCONSERVE:V1"));
}

TEST_F(TemplatesTest, GetModelDefaultsCopiesTheRegionsTable) {
    TextTable target = {{"KEEP", "ME"}};
    EXPECT_EQ(GetModelDefaults("USB001", target, 0), 0);  // before any load: nothing
    EXPECT_EQ(target.size(), 1u);

    LoadFixture();
    TextTable us = {{"KEEP", "ME"}, {"PARALLEL.MODE1", "OLD"}};
    EXPECT_EQ(GetModelDefaults("", us, 0), 0);
    EXPECT_EQ(us.at("KEEP"), "ME");
    EXPECT_EQ(us.at("SETUP.ENERGYCONSERVE"), "V1");
    EXPECT_EQ(us.at("PARALLEL.MODE1"), "OLD");  // no US default: the entry stays
    TextTable other;
    EXPECT_EQ(GetModelDefaults("", other, 7), 0);
    EXPECT_EQ(other.at("PARALLEL.MODE1"), "V2");
    EXPECT_EQ(other.at("PARALLEL.ADVANCEDSTATUS"), "V2");
    EXPECT_EQ(other.size(), Templates().nonUsDefaults.size());
}

TEST_F(TemplatesTest, ResetDelayComesFromTheRegistry) {
    struct Case {
        const char* what;
        std::function<void(platform::Registry&)> setup;
        uint32_t expected;
    };
    using platform::RegStatus;
    const std::vector<Case> cases = {
        {"value set",
         [](platform::Registry& r) {
             ASSERT_EQ(r.CreateKey(kAppKey), RegStatus::Ok);
             ASSERT_EQ(r.WriteDword(kAppKey, "ResetDelay", 1234), RegStatus::Ok);
         },
         1234},
        {"names spelled in another case",
         [](platform::Registry& r) {
             ASSERT_EQ(r.CreateKey("SOFTWARE\\CORVANE\\NALO SETUP\\NALO80"), RegStatus::Ok);
             ASSERT_EQ(r.WriteDword(kAppKey, "resetdelay", 800), RegStatus::Ok);
         },
         800},
        {"key without the value",
         [](platform::Registry& r) { ASSERT_EQ(r.CreateKey(kAppKey), RegStatus::Ok); }, 5000},
        {"value of the wrong type",
         [](platform::Registry& r) {
             ASSERT_EQ(r.CreateKey(kAppKey), RegStatus::Ok);
             ASSERT_EQ(r.WriteString(kAppKey, "ResetDelay", "1234"), RegStatus::Ok);
         },
         5000},
        {"no key", [](platform::Registry&) {}, 5000},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(dir_ + "/registry.reg");
        platform::Registry reg(dir_ + "/registry.reg");
        c.setup(reg);
        platform::Platform ctx = platform::linuxbackend::DefaultPlatform();
        ctx.registry = &reg;
        platform::PlatformScope scope(ctx);
        ResetTemplates();
        LoadFixture();
        EXPECT_EQ(Templates().resetDelayMs, c.expected) << c.what;
    }
}

TEST(TemplateLines, ParsesHexPairsLikeStrtol) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"0AFF", "0AFF"}, {"ABC", "AB"},    {"ZZ", "00"},  {" F", "0F"}, {"-1", "FF"},
        {"+A", "0A"},     {"1Z", "01"},     {"Z1", "00"},  {"ab", "AB"}, {"", ""},
        {"0x", "00"},     {"-F0F", "F10F"}, {"\t7", "07"},
    };
    for (const auto& [hex, expected] : cases) {
        ByteString b = ParseHexBytes(hex);
        EXPECT_EQ(FormatHex(b.data(), b.size()), expected) << "'" << hex << "'";
    }
}

TEST(TemplateLines, SplitsMarksNamesValuesAndDefaults) {
    struct Case {
        std::string line;
        int mark;
        std::string name, value, hex;
    };
    const std::vector<Case> cases = {
        {"*A.B:V1=01", 1, "A.B", "V1", "01"},
        {"**A.B:V=0", 2, "A.B", "V", "0"},
        {"***A.B:1..5..9=00", 3, "A.B", "1..5..9", "00"},
        {"****A:V=01", 3, "*A", "V", "01"},  // the fourth "*" belongs to the name
        {"A.B:=", 0, "A.B", "", ""},
        {"A.B:X:Y=01=02", 0, "A.B", "X:Y", "01=02"},
        {"A.B=01", 0, "A.B", "", "01"},
        {"NOEQUALS", 0, "", "", "NOEQUALS"},
    };
    for (const auto& c : cases) {
        WriteValueLine w = ParseWriteValueLine(c.line);
        EXPECT_EQ(w.mark, c.mark) << c.line;
        EXPECT_EQ(w.name, c.name) << c.line;
        EXPECT_EQ(w.value, c.value) << c.line;
        EXPECT_EQ(w.hex, c.hex) << c.line;
    }
    EXPECT_EQ(DefaultOfValue("1..10..255"), "10");
    EXPECT_EQ(DefaultOfValue("1..10"), "");
    EXPECT_EQ(DefaultOfValue("OFF"), "OFF");
    EXPECT_EQ(DefaultOfValue("1....9"), "");
    EXPECT_EQ(DefaultOfValue(""), "");
}

TEST(TemplateLines, LineWithoutEqualsSignHasAnEmptyName) {
    TemplateState state;
    LoadTemplateLines(state, {"0102", "X=0304"}, {"orphan", "x:v=01"});
    EXPECT_EQ(state.readTemplates.at(""), (ByteString{0x01, 0x02}));
    EXPECT_TRUE(state.IsTextSetting(""));
    EXPECT_EQ(state.valueNames.at("").at("ORPHAN"), "");
    EXPECT_EQ(state.valueNames.at("X").at("01"), "V");  // upper-cased before parsing
    EXPECT_EQ(state.writeCommands.count("X:V"), 1u);
}

TEST(TemplateLines, UpperCasesAsciiOnly) {
    EXPECT_EQ(UpperAscii("Parallel.AdvancedStatus:On"), "PARALLEL.ADVANCEDSTATUS:ON");
    EXPECT_EQ(UpperAscii("名稱 abc é"), "名稱 ABC é");
    EXPECT_EQ(FormatHex(nullptr, 0), "");
    const uint8_t b[] = {0x0A, 0xFF};
    EXPECT_EQ(FormatHex(b, 2), "0AFF");
}

}  // namespace
}  // namespace nalo::exchange
