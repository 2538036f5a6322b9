// The read reply's setting records decoded byte by byte: value kinds 0, 1 and 2, skipped
// statuses, unknown kinds and identifiers, positions naming no entry, and replies cut anywhere.
#include <gtest/gtest.h>

#include <memory>

#include "ExchangeTestSupport.h"
#include "exchange/SettingsReply.h"

namespace nalo::exchange {
namespace {

using testing::Concat;
using testing::Hex;

// Reply header: start A5, length (not interpreted by the decoder), flags, E0 B2, six bytes.
const std::vector<uint8_t> kHeader = Hex("A5 00 00 | 50 | E0 B2 | 00 00 00 00 00 00");

// id 01 02 | status 00 | A=0 | 4 bytes | B=0 | kind 2 | 2 bytes | W=1 | cur 1 | def 0 | N=2 |
// entry 01 (text length 0) | entry 02 (text length 0)
const std::vector<uint8_t> kList28 =
    Hex("01 02 | 00 | 00 00 | 00 00 00 00 | 00 00 | 02 | 00 00 | 00 01 | 00 01 | 00 00 | 00 02 |"
        "01 00 00 | 02 00 00");

// id 00 10 | status 00 | A=0 | 4 bytes | B=0 | kind 0 | 2 bytes | 2 bytes | W=2 | value 00 1E
const std::vector<uint8_t> kNumber20 =
    Hex("00 10 | 00 | 00 00 | 00 00 00 00 | 00 00 | 00 | 00 00 | 00 00 | 00 02 | 00 1E");

class ReplyDecode : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::InstallTemplates({"S.LIST=0102", "S.NUM=0010", "S.KIND1=0020", "S.ABC=0030"},
                                  {"S.LIST:V1=01", "S.LIST:V2=02", "S.LIST:V3=03",
                                   "*S.NUM:1..50..300=0000", "S.KIND1:A=0001", "S.KIND1:B=0002",
                                   "S.KIND1:C=0003", "S.ABC:A=0A", "S.ABC:B=0B", "S.ABC:C=0C"});
        ids = {{"0102", "S.LIST"}, {"0010", "S.NUM"}, {"0020", "S.KIND1"}, {"0030", "S.ABC"}};
    }
    void TearDown() override { ResetExchangeForTests(); }

    // Decodes from an exact-size heap copy, so a read past the end is caught by the sanitizers.
    DecodeOutcome Decode(const std::vector<uint8_t>& records, size_t cut = SIZE_MAX) {
        std::vector<uint8_t> reply = Concat({kHeader, records});
        size_t len = std::min(cut, reply.size());
        std::unique_ptr<uint8_t[]> exact(new uint8_t[len ? len : 1]);
        std::copy(reply.begin(), reply.begin() + len, exact.get());
        return DecodeSettingsReply(exact.get(), len, ids, current, supported);
    }

    TextTable ids, current, supported;
};

TEST_F(ReplyDecode, Kind2RecordOf28BytesThenKind0RecordOf20Bytes) {
    auto outcome = Decode(Concat({kList28, kNumber20}));
    EXPECT_EQ(outcome.records, 2u);
    EXPECT_FALSE(outcome.truncated);
    EXPECT_EQ(current["S.LIST"], "V2");
    EXPECT_EQ(supported["S.LIST"],
              "Setting(NumSettings=2;DefaultSetting=V1;CurSetting=V2;OtherSettings=V1)");
    // The numeric setting lists no text for 001E: the number itself, no supported text.
    EXPECT_EQ(current["S.NUM"], "30");
    ASSERT_EQ(supported.count("S.NUM"), 1u);
    EXPECT_EQ(supported["S.NUM"], "");
}

TEST_F(ReplyDecode, Kind2WithLengthFieldsLowByteFirst) {
    // A=2 and B=1 (low byte first) push the kind byte to offset 14; entry texts have lengths
    // 2, 0 and 1, also low byte first.
    Decode(
        Hex("00 30 | 00 | 02 00 | 00 00 00 00 FF FF | 01 00 | EE | 02 | 00 00 |"
            "00 01 | 00 01 | 00 00 | 00 03 | 0A 02 00 41 42 | 0B 00 00 | 0C 01 00 58"));
    EXPECT_EQ(current["S.ABC"], "B");
    EXPECT_EQ(supported["S.ABC"],
              "Setting(NumSettings=3;DefaultSetting=A;CurSetting=B;OtherSettings=A,C)");
}

TEST_F(ReplyDecode, Kind2WithoutEntriesIsUnsupported) {
    Decode(
        Hex("01 02 | 00 | 00 00 | 00 00 00 00 | 00 00 | 02 | 00 00 | 00 01 | 00 00 | 00 00 |"
            "00 00"));
    EXPECT_EQ(current["S.LIST"], "Unsupported");
    EXPECT_EQ(supported["S.LIST"],
              "Setting(NumSettings=0;DefaultSetting=;CurSetting=;OtherSettings=)");
}

TEST_F(ReplyDecode, PositionsNamingNoEntryGiveEmptyTexts) {
    // Kind 2: current position 5 and default position 7 of two entries.
    Decode(
        Hex("01 02 | 00 | 00 00 | 00 00 00 00 | 00 00 | 02 | 00 00 | 00 01 | 00 05 | 00 07 |"
            "00 02 | 01 00 00 | 02 00 00"));
    EXPECT_EQ(current["S.LIST"], "");
    EXPECT_EQ(supported["S.LIST"],
              "Setting(NumSettings=2;DefaultSetting=;CurSetting=;OtherSettings=V1,V2)");
    // Kind 1, position given (flag clear): 00 09 of three entries.
    current["S.KIND1"] = "OLD";
    Decode(
        Hex("00 20 | 00 | 00 00 | 00 00 00 00 | 00 00 | 01 | 00 00 | 00 | 00 02 |"
            "00 00 00 00 00 00 | 00 09 | 00 00 | 00 03 | 00 01 00 00 | 00 02 00 00 |"
            "00 03 00 00"));
    EXPECT_EQ(current["S.KIND1"], "");
}

struct Kind1Case {
    const char* name;
    uint8_t flags;
    const char* currentField;
    const char* expected;
};

class ReplyDecodeKind1 : public ReplyDecode, public ::testing::WithParamInterface<Kind1Case> {};

TEST_P(ReplyDecodeKind1, CurrentValueOrPosition) {
    const Kind1Case& c = GetParam();
    // kind 1 | 2 bytes | flags | W=2 | three values | current | one value | N=3 | entries 0001,
    // 0002 (text "AB", length high byte first), 0003
    std::vector<uint8_t> rec = Concat({Hex("00 20 | 00 | 00 00 | 00 00 00 00 | 00 00 | 01 | 00 00"),
                                       {c.flags},
                                       Hex("00 02 | 11 11 22 22 33 33"),
                                       Hex(c.currentField),
                                       Hex("44 44 | 00 03 | 00 01 00 00 | 00 02 00 02 41 42 |"
                                           "00 03 00 00")});
    auto outcome = Decode(Concat({rec, kNumber20}));
    EXPECT_FALSE(outcome.truncated);
    EXPECT_EQ(current["S.KIND1"], c.expected);
    EXPECT_EQ(supported["S.KIND1"], "");
    EXPECT_EQ(current["S.NUM"], "30");  // the record ended after its last entry
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyDecodeKind1,
    ::testing::Values(Kind1Case{"PositionTwoTakesThirdEntry", 0x00, "00 02", "C"},
                      Kind1Case{"PositionZeroTakesFirstEntry", 0x00, "00 00", "A"},
                      Kind1Case{"DirectValue", 0x02, "00 02", "B"},
                      Kind1Case{"DirectValueOtherFlagBitsIgnored", 0xFF, "00 01", "A"},
                      Kind1Case{"PositionWithOtherFlagBits", 0xFD, "00 01", "B"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplyDecode, NonZeroStatusSkipsThreeBytesAndKeepsPreviousEntries) {
    current["S.LIST"] = "OLD";
    supported["S.LIST"] = "OLD SUPPORTED";
    auto outcome = Decode(Concat({Hex("01 02 21"), kNumber20}));
    EXPECT_EQ(outcome.records, 2u);
    EXPECT_EQ(current["S.LIST"], "OLD");
    EXPECT_EQ(supported["S.LIST"], "OLD SUPPORTED");
    EXPECT_EQ(current["S.NUM"], "30");
}

TEST_F(ReplyDecode, StatusBitsOutsideTheMaskDoNotSkip) {
    std::vector<uint8_t> rec = kNumber20;
    rec[2] = 0xE0;
    Decode(rec);
    EXPECT_EQ(current["S.NUM"], "30");
}

TEST_F(ReplyDecode, UnrequestedIdentifierIsStoredUnderTheEmptyName) {
    std::vector<uint8_t> rec = kNumber20;
    rec[0] = 0x77;
    rec[1] = 0x77;
    Decode(rec);
    ASSERT_EQ(current.count(""), 1u);
    EXPECT_EQ(current[""], "");  // no value names and neither text nor numeric: empty text
    EXPECT_EQ(current.count("S.NUM"), 0u);
}

TEST_F(ReplyDecode, UnknownKindEndsTheRecordAtItsKindByte) {
    current["S.ABC"] = "OLD";
    // 11 bytes up to the kind byte 05; the next record starts at that byte: id 05 21, status 21
    // (skipped, 3 bytes), then a kind-0 record.
    auto outcome =
        Decode(Concat({Hex("00 30 | 00 | 00 00 | 00 00 00 00 | 00 00 | 05 21 21"), kNumber20}));
    EXPECT_EQ(outcome.records, 3u);
    EXPECT_FALSE(outcome.truncated);
    EXPECT_EQ(current["S.ABC"], "");
    EXPECT_EQ(supported["S.ABC"], "");
    EXPECT_EQ(current["S.NUM"], "30");
}

// Cutting the reply anywhere: whole records are stored, the cut one and all after it keep their
// previous entries, and nothing beyond the cut is read (exact-size buffers).
TEST_F(ReplyDecode, ReplyCutAnywhereDecodesOnlyWholeRecords) {
    std::vector<uint8_t> records = Concat({kList28, kNumber20});
    const size_t firstEnd = 12 + kList28.size(), secondEnd = firstEnd + kNumber20.size();
    for (size_t len = 0; len <= secondEnd; ++len) {
        SCOPED_TRACE(len);
        current = {{"S.LIST", "OLD"}, {"S.NUM", "OLD"}};
        supported.clear();
        auto outcome = Decode(records, len);
        EXPECT_EQ(current["S.LIST"], len >= firstEnd ? "V2" : "OLD");
        EXPECT_EQ(current["S.NUM"], len >= secondEnd ? "30" : "OLD");
        EXPECT_EQ(outcome.records, len >= secondEnd ? 2u : len >= firstEnd ? 1u : 0u);
        bool midRecord = len > 12 && len != firstEnd && len != secondEnd;
        EXPECT_EQ(outcome.truncated, midRecord);
    }
}

TEST_F(ReplyDecode, CountsThatPointPastTheEndStopDecoding) {
    current["S.LIST"] = "OLD";
    const char* cases[] = {
        // kind 0 with W = FFFF
        "01 02 | 00 | 00 00 | 00 00 00 00 | 00 00 | 00 | 00 00 | 00 00 | FF FF | 01",
        // kind 2 claiming FFFF entries
        "01 02 | 00 | 00 00 | 00 00 00 00 | 00 00 | 02 | 00 00 | 00 01 | 00 00 | 00 00 | FF FF |"
        "01 00 00",
        // kind 2 entry text length FFFF (low byte first)
        "01 02 | 00 | 00 00 | 00 00 00 00 | 00 00 | 02 | 00 00 | 00 01 | 00 00 | 00 00 | 00 01 |"
        "01 FF FF",
        // A = FFFF
        "01 02 | 00 | FF FF | 00 00 00 00",
        // B runs past the end
        "01 02 | 00 | 00 00 | 00 00 00 00 | 10 00 | 00",
        // kind 1 with W = 4000
        "01 02 | 00 | 00 00 | 00 00 00 00 | 00 00 | 01 | 00 00 | 00 | 40 00 | 00",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        auto outcome = Decode(Hex(c));
        EXPECT_TRUE(outcome.truncated);
        EXPECT_EQ(current["S.LIST"], "OLD");
    }
}

TEST_F(ReplyDecode, RepliesShorterThanTheHeaderDecodeNothing) {
    for (size_t len : {0u, 5u, 11u, 12u}) {
        auto outcome = Decode(kList28, len);
        EXPECT_EQ(outcome.records, 0u);
        EXPECT_FALSE(outcome.truncated);
    }
    EXPECT_TRUE(current.empty());
    EXPECT_TRUE(supported.empty());
}

TEST(SupportedValuesText, DefaultListedAmongOthersUnlessCurrent) {
    EXPECT_EQ(SupportedValuesText({"A", "B", "C"}, 2, 0),
              "Setting(NumSettings=3;DefaultSetting=A;CurSetting=C;OtherSettings=A,B)");
    EXPECT_EQ(SupportedValuesText({"A", "B", "C"}, 0, 0),
              "Setting(NumSettings=3;DefaultSetting=A;CurSetting=A;OtherSettings=B,C)");
    EXPECT_EQ(SupportedValuesText({"A"}, 0, 0),
              "Setting(NumSettings=1;DefaultSetting=A;CurSetting=A;OtherSettings=)");
}

}  // namespace
}  // namespace nalo::exchange
