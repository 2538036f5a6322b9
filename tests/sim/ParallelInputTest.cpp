// The parallel input: a delivered byte stream is parsed, carried out and reported, with malformed
// bytes flagged at their offsets.
#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "sim/ParallelInput.h"

using nalo::platform::FakeClock;
using nalo::sim::Bytes;
using nalo::sim::CommandContext;
using nalo::sim::ParallelInput;
using nalo::sim::ParallelReport;
using nalo::sim::SettingsResponder;
namespace npa = nalo::sim::npa;

namespace {

// Parses hex text, which may carry "|" separators as the cases below do. A parse failure fails the
// test and names the text, then yields an empty buffer so the test can go on.
Bytes H(const std::string& hex) {
    auto b = npa::ParseHex(hex);
    EXPECT_TRUE(b.has_value()) << hex;
    return b.value_or(Bytes{});
}

// The length field 0x0010 counts the 16 bytes after the three header bytes, so each start packet
// takes 19 bytes; every offset in these tests builds on that.
const std::string kStart = "A5 0010 80 A4 5B A4 5B 10 EF A4 5B 11 EE 00 FF 13 EC 2E";
// File and parallel forms (flags 0x40): start | length | flags | command | data.
const std::string kOfflineFile = "A5 0006 40 E0 E7 0C 01 00";
// Differs from kOfflineFile only in the byte after E7 0C; the first test shows this byte turning
// Offline() on and off.
const std::string kOnlineFile = "A5 0006 40 E0 E7 0C 00 00";
// Its length of 4 makes the packet 7 bytes, and kOfflineFile's length of 6 makes 9 bytes.
const std::string kWrite = "A5 0004 40 E0 55 01";

// Keeps every packet and context handed to Answer, in order of arrival, so a test can check which
// commands reached the settings side.
class Recorder : public SettingsResponder {
  public:
    std::optional<Bytes> Answer(const Bytes& packet, const CommandContext& context) override {
        seen.push_back(packet);
        contexts.push_back(context);
        return H("A5 0003 40 E0 55");  // dropped: a parallel port cannot answer
    }
    std::vector<Bytes> seen;
    std::vector<CommandContext> contexts;
};

TEST(ParallelInput, CarriesOutADeliveryInTwoCopiesAndReportsIt) {
    FakeClock clock;
    ParallelInput input("LPT1", &clock);
    auto settings = std::make_shared<Recorder>();
    input.SetResponder(settings);

    // What the link delivers on close: offline.npa, then (five seconds later) the commands.
    EXPECT_EQ(input.Deliver(H(kStart + kOfflineFile)), 0);
    EXPECT_TRUE(input.Offline());
    // The second delivery holds three packets, each behind its own start packet, and only the last
    // one returns the input to online.
    EXPECT_EQ(input.Deliver(H(kStart + kWrite + kStart + kOnlineFile)), 0);
    EXPECT_FALSE(input.Offline());

    // The report covers both deliveries as one stream: offsets count from the first byte ever
    // delivered, so the second delivery starts at 28 (19 + 9).
    ParallelReport r = input.Report();
    EXPECT_TRUE(r.errors.empty());
    EXPECT_TRUE(r.offlineFirst);
    EXPECT_TRUE(r.onlineLast);
    EXPECT_EQ(r.deliveryOffsets, (std::vector<uint64_t>{0, 28}));
    // Commands leave out start packets (offline, write, online), while items keep them, which
    // makes six: start, offline, start, write, start, online.
    ASSERT_EQ(r.commands.size(), 3u);
    EXPECT_EQ(npa::Hex(r.commands[1]), npa::Hex(H(kWrite)));
    ASSERT_EQ(r.items.size(), 6u);
    EXPECT_EQ(r.items[3].offset, 47u);  // 28 + 19: the write after its start packet
    EXPECT_EQ(r.items[5].offset, 73u);  // 47 + 7 + 19

    // Only the write reaches the settings side, marked as parallel and taken while offline.
    ASSERT_EQ(settings->seen.size(), 1u);
    EXPECT_EQ(npa::Hex(settings->seen[0]), npa::Hex(H(kWrite)));
    EXPECT_TRUE(settings->contexts[0].parallel);
    EXPECT_TRUE(settings->contexts[0].offline);
}

// Parse takes a whole buffer with no delivery state; a stream that ends without the online file
// leaves offline set.
TEST(ParallelInput, CommandsWithoutOfflineAreReportedAsSuch) {
    auto r = ParallelInput::Parse(H(kStart + kWrite + kStart + kOnlineFile));
    EXPECT_TRUE(r.errors.empty());
    EXPECT_FALSE(r.offlineFirst);
    EXPECT_TRUE(r.onlineLast);
    r = ParallelInput::Parse(H(kStart + kOfflineFile + kStart + kWrite));
    EXPECT_TRUE(r.offlineFirst);
    EXPECT_FALSE(r.onlineLast);
    EXPECT_TRUE(r.offline);
}

// The name becomes the test's suffix, and errors hold the exact messages expected, in order.
struct MalformedCase {
    const char* name;
    std::string stream;
    std::vector<std::string> errors;
};

class MalformedStreams : public ::testing::TestWithParam<MalformedCase> {};

// The one-shot parse and the byte-by-byte delivery must give the same messages, so single junk
// bytes have to join into one run with its first offset.
TEST_P(MalformedStreams, FlaggedWithOffsets) {
    const auto& c = GetParam();
    EXPECT_EQ(ParallelInput::Parse(H(c.stream)).errors, c.errors);
    // Delivered byte by byte the report is the same.
    FakeClock clock;
    ParallelInput input("LPT1", &clock);
    for (uint8_t b : H(c.stream))
        input.Deliver({b});
    EXPECT_EQ(input.Report().errors, c.errors);
}

// Offsets: 19 + 7 = 26 for the junk byte; 19 + 9 = 28 for the bare write. A length of 1 takes the
// three header bytes at 19 to 21, leaving the 40 at 22 as junk before the start packet at 23. The
// cut packet has 6 of its 3 + 6 bytes.
INSTANTIATE_TEST_SUITE_P(
    Parallel, MalformedStreams,
    ::testing::Values(MalformedCase{"JunkBeforeAPacket",
                                    "6A 75 6E |" + kStart + kWrite,
                                    {"offset 0: 3 bytes outside any packet"}},
                      MalformedCase{"JunkBetweenPackets",
                                    kStart + kWrite + "00 |" + kStart + kOnlineFile,
                                    {"offset 26: 1 byte outside any packet"}},
                      MalformedCase{"PacketWithoutStartPacket",
                                    kStart + kOfflineFile + kWrite,
                                    {"offset 28: packet without start packet before it"}},
                      MalformedCase{"LengthTooSmall",
                                    kStart + "A5 0001 40 |" + kStart + kWrite,
                                    {"offset 19: length field 1 too small for a packet",
                                     "offset 22: 1 byte outside any packet"}},
                      MalformedCase{"IncompleteAtTheEnd",
                                    kStart + "A5 0006 40 E0 E7",
                                    {"offset 19: packet incomplete (6 of 9 bytes)"}}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) {
        return std::string(info.param.name);
    });

TEST(ParallelInput, PacketCutBetweenDeliveriesIsCompleted) {
    FakeClock clock;
    ParallelInput input("LPT1", &clock);
    Bytes all = H(kStart + kWrite);
    // 22 = 19 + 3, so only A5 00 04 of the write arrives. The later report drops that error, so
    // errors are worked out again for each report and never piled up.
    input.Deliver(Bytes(all.begin(), all.begin() + 22));
    EXPECT_EQ(input.Report().errors,
              (std::vector<std::string>{"offset 19: packet incomplete (3 of 7 bytes)"}));
    input.Deliver(Bytes(all.begin() + 22, all.end()));
    auto r = input.Report();
    EXPECT_TRUE(r.errors.empty());
    ASSERT_EQ(r.commands.size(), 1u);
    EXPECT_EQ(npa::Hex(r.commands[0]), npa::Hex(H(kWrite)));
}

}  // namespace
