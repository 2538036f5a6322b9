// Reply reassembly: sequences of reads and the replies they deliver, including packets split
// over reads, continuation packets, carried-over bytes, stray bytes and oversized replies.
#include <gtest/gtest.h>

#include <cerrno>

#include "link/LinkFakes.h"
#include "link/ReplyAssembler.h"
#include "link/UsbReader.h"

namespace nalo::link::testing {
namespace {

// Serves the reads of a script, then fails (which ends a reply in progress).
class ScriptSource final : public PacketSource {
  public:
    explicit ScriptSource(std::vector<Bytes> reads) : reads_(std::move(reads)) {}
    long ReadPkt(uint8_t* buffer, size_t capacity) override {
        if (next_ >= reads_.size())
            return -ENODATA;
        const Bytes& r = reads_[next_++];
        EXPECT_LE(r.size(), capacity);
        std::copy(r.begin(), r.end(), buffer);
        return static_cast<long>(r.size());
    }
    size_t Consumed() const { return next_; }
    bool Exhausted() const { return next_ >= reads_.size(); }

  private:
    std::vector<Bytes> reads_;
    size_t next_ = 0;
};

// Splits bytes into reads of the given sizes (the last size repeats).
std::vector<Bytes> Split(const Bytes& bytes, std::vector<size_t> sizes) {
    std::vector<Bytes> reads;
    size_t at = 0, i = 0;
    while (at < bytes.size()) {
        size_t n = std::min(sizes[std::min(i, sizes.size() - 1)], bytes.size() - at);
        reads.emplace_back(bytes.begin() + at, bytes.begin() + at + n);
        at += n;
        ++i;
    }
    return reads;
}

// Runs the assembler over all reads and collects every non-empty reply.
std::vector<Bytes> Assemble(const std::vector<Bytes>& reads) {
    ReplyAssembler assembler;
    ScriptSource source(reads);
    std::vector<Bytes> replies;
    Bytes reply(ReplyAssembler::kCapacity);
    while (!source.Exhausted() || assembler.CarriedLength() > 0) {
        size_t length = reply.size();
        assembler.UsbReadResponse(source, reply.data(), &length);
        if (length > 0)
            replies.emplace_back(reply.begin(), reply.begin() + length);
    }
    return replies;
}

// A 20-byte reply: A5 | len 0011 | flags 00 | cmd 31 | 15 data bytes.
const Bytes kReply20 = Packet(0x00, 0x31, Filler(15));
// A 100-byte reply: A5 | len 0061 | flags 00 | cmd 32 | 95 data bytes.
const Bytes kReply100 = Packet(0x00, 0x32, Filler(95));
// A reply in two packets: the first flagged 0x20 (continuation), the second 0x00.
const Bytes kFirstOfTwo = Packet(0x20, 0x33, Filler(10, 0x10));
const Bytes kSecondOfTwo = Packet(0x00, 0x33, Filler(7, 0x40));
// What the two deliver: first header, length 2 + 10 + 7 = 0x13, flags of the second, all data.
const Bytes kJoinedTwo = Concat({Hex("A5 0013 00 33"), Filler(10, 0x10), Filler(7, 0x40)});
// A small alert: A5 | len 0004 | flags 00 | cmd F0 | data 0C 01.
const Bytes kAlert = Hex("A5 0004 00 F0 0C01");

struct ReassemblyCase {
    const char* name;
    std::vector<Bytes> reads;
    std::vector<Bytes> replies;
};

class ReassemblyTable : public ::testing::TestWithParam<ReassemblyCase> {};

TEST_P(ReassemblyTable, DeliversExactlyTheseReplies) {
    const ReassemblyCase& c = GetParam();
    EXPECT_EQ(Assemble(c.reads), c.replies);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, ReassemblyTable,
    ::testing::Values(
        ReassemblyCase{"OneReadOneReply", {kReply20}, {kReply20}},
        ReassemblyCase{"SplitOver32_32_32_4", Split(kReply100, {32}), {kReply100}},
        ReassemblyCase{"TwoPacketsTwoReads", {kFirstOfTwo, kSecondOfTwo}, {kJoinedTwo}},
        // Both packets in one read: the second is examined from the rest of the chunk.
        ReassemblyCase{"TwoPacketsOneRead", {Concat({kFirstOfTwo, kSecondOfTwo})}, {kJoinedTwo}},
        // The second packet split 8 + 1: its length is counted when its header arrives.
        ReassemblyCase{"SecondPacketTruncated",
                       {kFirstOfTwo, Bytes(kSecondOfTwo.begin(), kSecondOfTwo.begin() + 8),
                        Bytes(kSecondOfTwo.begin() + 8, kSecondOfTwo.end())},
                       {kJoinedTwo}},
        // A final packet and 6 bytes of the next reply, whose rest comes in the next read.
        ReassemblyCase{"CarriedIntoNextReply",
                       {Concat({kReply20, Bytes(kAlert.begin(), kAlert.begin() + 6)}),
                        Bytes(kAlert.begin() + 6, kAlert.end())},
                       {kReply20, kAlert}},
        // A 3-byte read that starts a packet is joined with the next read.
        ReassemblyCase{"ShortStartJoined",
                       {Bytes(kReply20.begin(), kReply20.begin() + 3),
                        Bytes(kReply20.begin() + 3, kReply20.end())},
                       {kReply20}},
        ReassemblyCase{
            "GarbageBeforeStartDropped", {Concat({Hex("00 11 22"), kReply20})}, {kReply20}},
        ReassemblyCase{"GarbageWithoutStartGivesNothing", {Hex("01 02 03 04 05 06")}, {}},
        // Stray bytes between two replies cost nothing but themselves.
        ReassemblyCase{
            "GarbageBetweenReplies", {kReply20, Hex("FF FF"), kAlert}, {kReply20, kAlert}},
        // Empty reads in the middle of a packet change nothing.
        ReassemblyCase{"EmptyReadsIgnored",
                       {Bytes(kReply100.begin(), kReply100.begin() + 32), Bytes(),
                        Bytes(kReply100.begin() + 32, kReply100.begin() + 64), Bytes(),
                        Bytes(kReply100.begin() + 64, kReply100.begin() + 96), Bytes(),
                        Bytes(kReply100.begin() + 96, kReply100.end())},
                       {kReply100}},
        // The tail of a truncated final packet followed by the next reply's start.
        ReassemblyCase{"TruncatedTailCarriesNextReply",
                       {Bytes(kReply20.begin(), kReply20.begin() + 10),
                        Concat({Bytes(kReply20.begin() + 10, kReply20.end()), kAlert})},
                       {kReply20, kAlert}},
        // The tail of a truncated continued first packet followed by the last packet.
        ReassemblyCase{"TruncatedContinuedPacketThenLast",
                       {Bytes(kFirstOfTwo.begin(), kFirstOfTwo.begin() + 9),
                        Concat({Bytes(kFirstOfTwo.begin() + 9, kFirstOfTwo.end()), kSecondOfTwo})},
                       {kJoinedTwo}},
        // Zero padding after a continued packet's tail is dropped with the rest of that read.
        ReassemblyCase{"PaddingAfterContinuedTailDropped",
                       {Bytes(kFirstOfTwo.begin(), kFirstOfTwo.begin() + 9),
                        Concat({Bytes(kFirstOfTwo.begin() + 9, kFirstOfTwo.end()), Hex("00 00")}),
                        kSecondOfTwo},
                       {kJoinedTwo}},
        // A length field too small for flags and command is no packet: look for the next A5.
        ReassemblyCase{"LengthFieldTooSmall", {Concat({Hex("A5 0001 00 00"), kAlert})}, {kAlert}}),
    [](const ::testing::TestParamInfo<ReassemblyCase>& info) { return info.param.name; });

TEST(ReplyAssembler, CarriedBytesStartTheNextReplyWithoutARead) {
    ReplyAssembler assembler;
    ScriptSource source({Concat({kReply20, Bytes(kAlert.begin(), kAlert.begin() + 6)})});
    Bytes reply(ReplyAssembler::kCapacity);
    size_t length = reply.size();
    assembler.UsbReadResponse(source, reply.data(), &length);
    EXPECT_EQ(length, kReply20.size());
    EXPECT_EQ(assembler.CarriedLength(), 6u);
    // The carried bytes are the whole alert's beginning; the next reply needs only its end.
    ScriptSource rest({Bytes(kAlert.begin() + 6, kAlert.end())});
    length = reply.size();
    assembler.UsbReadResponse(rest, reply.data(), &length);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + length), kAlert);
    EXPECT_EQ(rest.Consumed(), 1u);
}

TEST(ReplyAssembler, ReadErrorAbandonsTheReplyInProgress) {
    ReplyAssembler assembler;
    ScriptSource source({Bytes(kReply100.begin(), kReply100.begin() + 32)});  // then -ENODATA
    Bytes reply(ReplyAssembler::kCapacity);
    size_t length = reply.size();
    ReplyAssembler::Outcome outcome = assembler.UsbReadResponse(source, reply.data(), &length);
    EXPECT_TRUE(outcome.readFailed);
    EXPECT_EQ(length, 0u);
}

TEST(ReplyAssembler, HandsOverNoMoreThanTheCapacity) {
    ReplyAssembler assembler;
    ScriptSource source({kReply20});
    Bytes reply(8, 0xEE);
    size_t length = reply.size();
    assembler.UsbReadResponse(source, reply.data(), &length);
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(reply, Bytes(kReply20.begin(), kReply20.begin() + 8));
}

TEST(ReplyAssembler, LongReplyOverSeveralPacketsIsJoined) {
    // 3 packets of 1000 data bytes: 3000 data bytes, more than a slot holds.
    Bytes a = Packet(0x20, 0x34, Bytes(1000, 0xAA));
    Bytes b = Packet(0x20, 0x34, Bytes(1000, 0xBB));
    Bytes c = Packet(0x00, 0x34, Bytes(1000, 0xCC));
    std::vector<Bytes> replies = Assemble(Split(Concat({a, b, c}), {32}));
    ASSERT_EQ(replies.size(), 1u);
    const Bytes& r = replies[0];
    ASSERT_EQ(r.size(), 5u + 3000u);
    EXPECT_EQ(Bytes(r.begin(), r.begin() + 5), Hex("A5 0BBA 00 34"));  // 2 + 3000 = 0x0BBA
    EXPECT_EQ(r[5], 0xAA);
    EXPECT_EQ(r[1005], 0xBB);
    EXPECT_EQ(r.back(), 0xCC);
}

TEST(ReplyAssembler, ReplyBeyondTheAssemblyBufferStopsCleanlyAndFramingHolds) {
    // Two packets of 60000 data bytes each: 120000 bytes, past the 100000-byte buffer.
    Bytes big =
        Concat({Packet(0x20, 0x35, Bytes(60000, 0x11)), Packet(0x00, 0x35, Bytes(60000, 0x22))});
    std::vector<Bytes> reads = Split(big, {32});
    reads.push_back(kReply20);
    ReplyAssembler assembler;
    ScriptSource source(reads);
    Bytes reply(ReplyAssembler::kCapacity);
    size_t length = reply.size();
    ReplyAssembler::Outcome outcome = assembler.UsbReadResponse(source, reply.data(), &length);
    EXPECT_TRUE(outcome.overflowed);
    // Every byte of the oversized reply was consumed: the next reply is intact.
    length = reply.size();
    outcome = assembler.UsbReadResponse(source, reply.data(), &length);
    EXPECT_FALSE(outcome.overflowed);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + length), kReply20);
}

struct KindCase {
    Bytes reply;
    ReplyKind kind;
};

class ReplySorting : public ::testing::TestWithParam<KindCase> {};

TEST_P(ReplySorting, SortsByCommandThenFlags) {
    EXPECT_EQ(ClassifyReply(GetParam().reply.data(), GetParam().reply.size()), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplySorting,
    ::testing::Values(KindCase{Hex("A5 0003 00 FF 00"), ReplyKind::IgnoredAlert},
                      KindCase{Hex("A5 0003 88 FF 00"), ReplyKind::IgnoredAlert},
                      KindCase{Hex("A5 0003 00 F0 00"), ReplyKind::Alert},
                      KindCase{Hex("A5 0003 88 FE 00"), ReplyKind::Alert},
                      KindCase{Hex("A5 0003 88 E0 00"), ReplyKind::CommandError},
                      KindCase{Hex("A5 0003 80 E0 00"), ReplyKind::Response},
                      KindCase{Hex("A5 0003 08 E0 00"), ReplyKind::Response},
                      KindCase{Hex("A5 0003 00 EF 00"), ReplyKind::Response},
                      KindCase{Hex("A5 0002 00"), ReplyKind::NotAPacket}));

}  // namespace
}  // namespace nalo::link::testing
