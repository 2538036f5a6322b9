// The settings read request: layout, length bytes for long requests, and the identifier table
// it fills.
#include <gtest/gtest.h>

#include "ExchangeTestSupport.h"
#include "exchange/SettingsReply.h"

namespace nalo::exchange {
namespace {

using testing::Hex;

// The templates sit in an unordered map, yet the identifiers come out in name order (A.ONE, B.TWO,
// C.THREE), and only the first two bytes of C.THREE's three-byte template are sent; the length
// byte is 3 * 2 + 9 = 15.
TEST(ReadRequest, ThreeSettingsGiveEighteenBytes) {
    std::unordered_map<std::string, ByteString> templates = {
        {"B.TWO", Hex("0203")}, {"A.ONE", Hex("0101")}, {"C.THREE", Hex("7F10EE")}};
    // The request rewrites only the identifiers it sends: "0101" loses STALE to A.ONE, while
    // "9999" is left as it was.
    TextTable ids = {{"0101", "STALE"}, {"9999", "KEPT"}};
    ByteString request = BuildReadRequest(templates, ids);
    // A5 | length 15 | flags 50 | E0 B2 | read 01 | 00 00 00 00 | count 3 | ids in name order
    EXPECT_EQ(request, Hex("A5 00 0F 50 E0 B2 01 00 00 00 00 03 | 01 01 | 02 03 | 7F 10"));
    EXPECT_EQ(
        ids,
        (TextTable{{"0101", "A.ONE"}, {"0203", "B.TWO"}, {"7F10", "C.THREE"}, {"9999", "KEPT"}}));
}

TEST(ReadRequest, NoTemplatesGiveTwelveBytes) {
    TextTable ids;
    EXPECT_EQ(BuildReadRequest({}, ids), Hex("A5 00 09 50 E0 B2 01 00 00 00 00 00"));
}

// A one-byte template is left out of both the request and the table, so the count is 1 and the
// length is 2 + 9 = 0x0B.
TEST(ReadRequest, IncompleteIdentifiersAreNotRequested) {
    TextTable ids;
    ByteString request = BuildReadRequest({{"SHORT", Hex("01")}, {"OK", Hex("0A0B")}}, ids);
    EXPECT_EQ(request, Hex("A5 00 0B 50 E0 B2 01 00 00 00 00 01 0A 0B"));
    EXPECT_EQ(ids.size(), 1u);
}

TEST(ReadRequest, LengthAbove255UsesTheHighByte) {
    std::unordered_map<std::string, ByteString> templates;
    for (int i = 0; i < 200; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "S%03d", i);
        // The identifiers are the index written high byte first, so all 200 differ and each gets
        // its own table entry.
        templates[name] = {static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
    }
    TextTable ids;
    ByteString request = BuildReadRequest(templates, ids);
    ASSERT_EQ(request.size(), 2u * 200 + 12);
    // 2 * 200 + 9 = 409 = 0x199; count 200 = 0xC8.
    EXPECT_EQ(request[1], 0x01);
    EXPECT_EQ(request[2], 0x99);
    EXPECT_EQ(request[11], 0xC8);
    EXPECT_EQ(ids.size(), 200u);
}

}  // namespace
}  // namespace nalo::exchange
