// The virtual printer's transport side, byte for byte: its answers, the fault switches, the read
// sizes, cancellation, and the wire record.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "platform/Clock.h"
#include "sim/NpaStreamParser.h"
#include "sim/VirtualPrinter.h"

using nalo::platform::FakeClock;
using nalo::platform::UsbPipe;
using nalo::sim::Bytes;
using nalo::sim::CommandContext;
using nalo::sim::NpaStreamParser;
using nalo::sim::PrinterBehaviour;
using nalo::sim::SettingsResponder;
using nalo::sim::StreamItem;
using nalo::sim::VirtualPrinter;
using nalo::sim::VirtualPrinterConfig;
namespace npa = nalo::sim::npa;
namespace sim = nalo::sim;

namespace {

// A string that does not parse is reported as a test failure and gives empty bytes, so the test
// carries on.
Bytes H(const std::string& hex) {
    auto b = npa::ParseHex(hex);
    EXPECT_TRUE(b.has_value()) << hex;
    return b.value_or(Bytes{});
}

// Requests as the link writes them: start | length | flags | command | data.
const char* kRegister = "A5 0004 50 E0 03 40";
// Differs from kRegister only in the last data byte, 00 in place of 40.
const char* kDeregister = "A5 0004 50 E0 03 00";
// The 01 asks for the offline state; kOnline differs only in that byte, with 00.
const char* kOffline = "A5 0006 50 E0 E7 0C 01 00";
const char* kOnline = "A5 0006 50 E0 E7 0C 00 00";
// The reply copies this data and adds one model-code byte, 46 by default, or the behaviour's
// modelCode.
const char* kModelQuery = "A5 0006 50 E0 EB 00 00 B2";
// Uses command 03 instead of E0; its reply echoes the data unchanged.
const char* kPreparatory = "A5 0006 50 03 04 20 20 20";

class PrinterTest : public ::testing::Test {
  protected:
    // Builds a fresh printer on the fixture's fake clock with serial ABC123. It opens PIPE00 for
    // writing and PIPE01 for reading, and both stay open for the test.
    void Make(const PrinterBehaviour& behaviour = {}) {
        VirtualPrinterConfig config;
        config.serial = "ABC123";
        config.behaviour = behaviour;
        printer = VirtualPrinter::Create(config, &clock);
        int error = -1;
        out = printer->OpenPipe("PIPE00", &error);
        ASSERT_TRUE(out);
        in = printer->OpenPipe("PIPE01", &error);
        ASSERT_TRUE(in);
    }

    // The start packet and the request in one write, as the link's writes reach the device.
    void Send(const std::string& hex) {
        // Every request carries its own start packet in front, and the whole buffer must be taken
        // in one write.
        Bytes bytes(npa::kStartPacket.begin(), npa::kStartPacket.end());
        Bytes request = H(hex);
        bytes.insert(bytes.end(), request.begin(), request.end());
        size_t written = 0;
        ASSERT_EQ(out->Write(bytes.data(), bytes.size(), &written), 0);
        ASSERT_EQ(written, bytes.size());
    }

    // Every read until nothing is pending, each as hex.
    std::vector<std::string> Drain(size_t capacity = 32) {
        // Stops once the printer has no pending output. A read of zero or less is recorded as a
        // failure and ends the loop, so a printer that stops answering cannot hang the test. No
        // read asks for more than capacity bytes, within the 4096-byte buffer.
        std::vector<std::string> reads;
        while (printer->PendingOutputBytes() > 0) {
            uint8_t buf[4096];
            long n = in->Read(buf, capacity);
            EXPECT_GT(n, 0);
            if (n <= 0)
                break;
            EXPECT_LE(static_cast<size_t>(n), capacity);
            reads.push_back(npa::Hex(buf, static_cast<size_t>(n)));
        }
        return reads;
    }

    // Parses and re-prints each expected field, so groupings such as '0004' or '|' compare equal
    // to the spaced form npa::Hex gives.
    std::vector<std::string> HexList(const std::vector<std::string>& fields) {
        std::vector<std::string> r;
        for (const auto& f : fields)
            r.push_back(npa::Hex(H(f)));
        return r;
    }

    FakeClock clock;
    std::shared_ptr<VirtualPrinter> printer;
    std::unique_ptr<UsbPipe> out;
    std::unique_ptr<UsbPipe> in;
};

struct AnswerCase {
    const char* name;
    std::vector<const char*> setup;  // sent and drained under the default behaviour
    PrinterBehaviour behaviour;      // switched on after the setup
    const char* request;
    std::vector<std::string> reads;  // each read of at most 32 bytes
};

// Behaviours with one field set and every other field at its default, for the parameter table.
PrinterBehaviour With(uint32_t faults) {
    PrinterBehaviour b;
    b.faults = faults;
    return b;
}

PrinterBehaviour AlertFirst() {
    PrinterBehaviour b;
    b.alertFirst = true;
    return b;
}

PrinterBehaviour ModelCode(char c) {
    PrinterBehaviour b;
    b.modelCode = c;
    return b;
}

class PrinterAnswers : public PrinterTest, public ::testing::WithParamInterface<AnswerCase> {};

// The whole list of reads is compared, so the number of reads and where each one is cut matter,
// not only the bytes.
TEST_P(PrinterAnswers, ByteForByte) {
    const AnswerCase& c = GetParam();
    Make();
    for (const char* s : c.setup) {
        Send(s);
        Drain();
    }
    // The behaviour changes only after the setup requests were answered and drained under the
    // default one.
    printer->SetBehaviour(c.behaviour);
    Send(c.request);
    EXPECT_EQ(Drain(), HexList(c.reads));
}

// Replies and alerts: start | length | flags | command | data. Offline/online reply data: E7 0C,
// the state asked for, 1 when carried out; alert data: 03 40 (the offline alert), 00, the state.
INSTANTIATE_TEST_SUITE_P(
    Transport, PrinterAnswers,
    ::testing::Values(
        AnswerCase{"Registration", {}, {}, kRegister, {"A5 0004 40 E0 03 40"}},
        AnswerCase{"Deregistration", {kRegister}, {}, kDeregister, {"A5 0004 40 E0 03 00"}},
        AnswerCase{"OfflineReplyThenAlert",
                   {kRegister},
                   {},
                   kOffline,
                   {"A5 0006 40 E0 E7 0C 01 01", "A5 0006 40 F0 03 40 00 01"}},
        AnswerCase{"OfflineAlertThenReply",
                   {kRegister},
                   AlertFirst(),
                   kOffline,
                   {"A5 0006 40 F0 03 40 00 01", "A5 0006 40 E0 E7 0C 01 01"}},
        AnswerCase{"OnlineAfterOffline",
                   {kRegister, kOffline},
                   {},
                   kOnline,
                   {"A5 0006 40 E0 E7 0C 00 01", "A5 0006 40 F0 03 40 00 00"}},
        AnswerCase{"OfflineWithoutRegistrationHasNoAlert",
                   {},
                   {},
                   kOffline,
                   {"A5 0006 40 E0 E7 0C 01 01"}},
        AnswerCase{"OfflineAfterDeregistrationHasNoAlert",
                   {kRegister, kDeregister},
                   {},
                   kOffline,
                   {"A5 0006 40 E0 E7 0C 01 01"}},
        AnswerCase{"OfflineRejectedKeepsState",
                   {kRegister},
                   With(sim::kFaultRejectOffline),
                   kOffline,
                   {"A5 0006 40 E0 E7 0C 01 00"}},
        AnswerCase{"ModelQueryDefaultCode", {}, {}, kModelQuery, {"A5 0007 40 E0 EB 00 00 B2 46"}},
        AnswerCase{"ModelQueryOtherCode",
                   {},
                   ModelCode('?'),
                   kModelQuery,
                   {"A5 0007 40 E0 EB 00 00 B2 3F"}},
        AnswerCase{"Preparatory", {}, {}, kPreparatory, {"A5 0006 40 03 04 20 20 20"}},
        AnswerCase{"NoResponseRequestedStillTakesEffect",
                   {kRegister},
                   {},
                   "A5 0006 40 E0 E7 0C 01 00",
                   {"A5 0006 40 F0 03 40 00 01"}},
        AnswerCase{"UnknownCommandIsACommandError", {}, {}, "A5 0003 50 E0 71", {"A5 0002 88 E0"}},
        AnswerCase{"UnknownCommandWithoutResponseRequested", {}, {}, "A5 0003 40 E0 71", {}},
        // Fault switches.
        AnswerCase{"NoAnswer", {kRegister}, With(sim::kFaultNoAnswer), kOffline, {}},
        AnswerCase{"CommandError",
                   {kRegister},
                   With(sim::kFaultCommandError),
                   kOffline,
                   {"A5 0002 88 E0"}},
        AnswerCase{"AlertFFBeforeReply",
                   {},
                   With(sim::kFaultAlertFF),
                   kModelQuery,
                   {"A5 0003 40 FF 00", "A5 0007 40 E0 EB 00 00 B2 46"}},
        AnswerCase{"OtherAlertBeforeReply",
                   {},
                   With(sim::kFaultOtherAlert),
                   kModelQuery,
                   {"A5 0003 40 F1 00", "A5 0007 40 E0 EB 00 00 B2 46"}},
        AnswerCase{"GarbageBeforeAnswer",
                   {},
                   With(sim::kFaultGarbage),
                   kModelQuery,
                   {"6A 75 6E 6B 0D 0A | A5 0007 40 E0 EB 00 00 B2 46"}},
        // Read sizes 3, 1, 7, 2, 13: cuts inside the header; the alert, which follows the reply
        // after a pause, is cut on its own.
        AnswerCase{"SplitReads",
                   {kRegister},
                   With(sim::kFaultSplit),
                   kOffline,
                   {"A5 00 06", "40", "E0 E7 0C 01 01", "A5 00", "06 40 F0 03 40 00 01"}}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// Offline and online requests move the state. With NoAnswer or CommandError switched on, the
// offline request leaves the printer online.
TEST_F(PrinterTest, StateFollowsOfflineAndOnlineButNotUnderFaults) {
    Make();
    Send(kOffline);
    EXPECT_TRUE(printer->Offline());
    Send(kOnline);
    EXPECT_FALSE(printer->Offline());
    printer->SetBehaviour(With(sim::kFaultNoAnswer));
    Send(kOffline);
    EXPECT_FALSE(printer->Offline());
    printer->SetBehaviour(With(sim::kFaultCommandError));
    Send(kOffline);
    EXPECT_FALSE(printer->Offline());
}

// Byte 4 of a read is the command byte, after the start byte, two length bytes and the flags. F1
// through FE are 14 values, so the fifteenth query wraps back to F1.
TEST_F(PrinterTest, OtherAlertsTakeTurnsThroughF1ToFE) {
    Make(With(sim::kFaultOtherAlert));
    std::vector<uint8_t> seen;
    for (int i = 0; i < 15; ++i) {
        Send(kModelQuery);
        auto reads = Drain();
        ASSERT_EQ(reads.size(), 2u);
        seen.push_back(H(reads[0])[4]);
    }
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(seen[static_cast<size_t>(i)], 0xF1 + i);
    EXPECT_EQ(seen[14], 0xF1);
}

TEST_F(PrinterTest, OversizedReplyComesInReadsOfAtMost32Bytes) {
    Make(With(sim::kFaultOversize));
    Send(kModelQuery);
    auto reads = Drain();
    ASSERT_EQ(reads.size(), 260u);  // 8300 bytes: 259 reads of 32 and one of 12
    Bytes all;
    for (const auto& r : reads) {
        Bytes b = H(r);
        all.insert(all.end(), b.begin(), b.end());
    }
    // The length 8297 plus the start byte and the two length bytes gives the 8300 bytes gathered.
    ASSERT_EQ(all.size(), 8300u);
    EXPECT_EQ(H(reads.back()).size(), 12u);
    // length 0x2069 = 8297 | flags | command | the model query's data, then padding
    EXPECT_EQ(npa::Hex(Bytes(all.begin(), all.begin() + 11)),
              npa::Hex(H("A5 2069 40 E0 EB 00 00 B2 46 00")));
}

// With a capacity of 4, the 10-byte reply comes as 4 + 4 + 2.
TEST_F(PrinterTest, SmallerReadsAreServedAsAsked) {
    Make();
    Send(kModelQuery);
    EXPECT_EQ(Drain(4), HexList({"A5 00 07 40", "E0 EB 00 00", "B2 46"}));
}

// A settings side that answers the ports query and takes writes, recording what it was given.
class FakeSettings : public SettingsResponder {
  public:
    // Byte 5 is the first data byte after start, length, flags and command. 71 gets a fixed reply
    // and B2 a 100-byte packet holding 0 to 99. 55 gets empty bytes, meaning handled with nothing
    // to send. Anything else gives nullopt, and the printer then answers with a command error.
    // Every packet and its context are recorded first.
    std::optional<Bytes> Answer(const Bytes& packet, const CommandContext& context) override {
        seen.push_back(packet);
        contexts.push_back(context);
        if (npa::Command(packet) == 0xE0 && packet.size() >= 6 && packet[5] == 0x71) {
            return H("A5 0006 40 E0 71 02 07 00");
        }
        if (npa::Command(packet) == 0xE0 && packet.size() >= 6 && packet[5] == 0xB2) {
            Bytes data(100);
            for (size_t i = 0; i < data.size(); ++i)
                data[i] = static_cast<uint8_t>(i);
            return npa::Packet(0x40, 0xE0, data);
        }
        if (npa::Command(packet) == 0xE0 && packet.size() >= 6 && packet[5] == 0x55)
            return Bytes{};
        return std::nullopt;
    }
    std::vector<Bytes> seen;
    std::vector<CommandContext> contexts;
};

TEST_F(PrinterTest, SettingsSideAnswersWhatTheTransportSideDoesNot) {
    Make();
    auto settings = std::make_shared<FakeSettings>();
    printer->SetResponder(settings);
    Send(kRegister);
    Send(kModelQuery);
    Send(kOffline);
    Drain();
    EXPECT_TRUE(settings->seen.empty());  // the transport side's own commands stay with it

    Send("A5 0003 50 E0 71");  // ports query
    EXPECT_EQ(Drain(), HexList({"A5 0006 40 E0 71 02 07 00"}));
    Send("A5 0004 50 E0 55 01");  // handled, nothing to answer
    EXPECT_TRUE(Drain().empty());
    Send("A5 0003 40 E0 71");  // no response requested: applied, reply dropped
    EXPECT_TRUE(Drain().empty());
    Send("A5 0003 50 E0 99");  // unknown to both
    EXPECT_EQ(Drain(), HexList({"A5 0002 88 E0"}));

    // Four packets reached the settings side: the two ports queries, the 55 write and the unknown
    // 99. The first saw the printer offline from the earlier request and wanting a reply; the
    // third, sent with flags 40, did not want one.
    ASSERT_EQ(settings->seen.size(), 4u);
    EXPECT_EQ(npa::Hex(settings->seen[0]), npa::Hex(H("A5 0003 50 E0 71")));
    EXPECT_TRUE(settings->contexts[0].offline);
    EXPECT_TRUE(settings->contexts[0].wantsReply);
    EXPECT_FALSE(settings->contexts[0].parallel);
    EXPECT_FALSE(settings->contexts[2].wantsReply);
}

TEST_F(PrinterTest, LongReplySplitIntoContinuationPackets) {
    PrinterBehaviour b;
    // With continuationBytes at 40, the 100 data bytes from the settings side leave as three
    // packets.
    b.continuationBytes = 40;
    Make(b);
    printer->SetResponder(std::make_shared<FakeSettings>());
    Send("A5 0004 50 E0 B2 01");
    auto reads = Drain();
    Bytes all;
    for (const auto& r : reads) {
        Bytes part = H(r);
        EXPECT_LE(part.size(), 32u);
        all.insert(all.end(), part.begin(), part.end());
    }
    // 100 data bytes as 40 + 40 + 20: flags 0x60 (continuation) on all but the last.
    Bytes expected;
    for (int p = 0; p < 3; ++p) {
        const size_t n = p < 2 ? 40 : 20;
        Bytes data(n);
        for (size_t i = 0; i < n; ++i)
            data[i] = static_cast<uint8_t>(p * 40 + static_cast<int>(i));
        Bytes packet = npa::Packet(p < 2 ? 0x60 : 0x40, 0xE0, data);
        // SentTransfers keeps each packet whole, as sent, before it is cut into reads.
        EXPECT_EQ(npa::Hex(printer->SentTransfers().at(static_cast<size_t>(p))), npa::Hex(packet));
        expected.insert(expected.end(), packet.begin(), packet.end());
    }
    EXPECT_EQ(npa::Hex(all), npa::Hex(expected));
    // Reads end with each packet: 45 bytes as 32 + 13, twice, then 25.
    EXPECT_EQ(reads.size(), 5u);
}

// Latency is slept on the fake clock when an answer is read, once per answer. The first query
// costs 250, then the registration and the second query 250 each, 750 in all. NowMs reaches at
// least that because sleeping advances the fake clock.
TEST_F(PrinterTest, LatencyIsTakenOnTheClockBeforeEachAnswer) {
    PrinterBehaviour b;
    b.latencyMs = 250;
    Make(b);
    const uint64_t t0 = clock.NowMs();
    Send(kModelQuery);
    EXPECT_EQ(clock.NowMs(), t0);  // writing costs nothing
    EXPECT_EQ(Drain(), HexList({"A5 0007 40 E0 EB 00 00 B2 46"}));
    EXPECT_EQ(clock.SleptMs(), 250u);
    Send(kRegister);
    Send(kModelQuery);
    Drain();
    EXPECT_EQ(clock.SleptMs(), 750u);
    EXPECT_GE(clock.NowMs(), t0 + 750);
}

TEST_F(PrinterTest, VanishFailsTheReadAndTheDeviceIsGoneUntilCleared) {
    Make();
    Send(kRegister);
    printer->SetBehaviour(With(sim::kFaultVanish));
    EXPECT_TRUE(printer->Present());  // still there until someone reads
    uint8_t buf[32];
    // The pending registration reply is thrown away by this failed read. After that every read and
    // write fails with ENODEV, a write reports 0 bytes taken, and no pipe can be opened.
    EXPECT_EQ(in->Read(buf, sizeof buf), -ENODEV);
    EXPECT_FALSE(printer->Present());
    EXPECT_EQ(printer->PendingOutputBytes(), 0u);
    EXPECT_EQ(in->Read(buf, sizeof buf), -ENODEV);
    size_t written = 99;
    EXPECT_EQ(out->Write(buf, 3, &written), ENODEV);
    EXPECT_EQ(written, 0u);
    int error = 0;
    EXPECT_FALSE(printer->OpenPipe("PIPE01", &error));
    EXPECT_EQ(error, ENODEV);

    printer->SetBehaviour({});  // plugged in again
    EXPECT_TRUE(printer->Present());
    // The printer's return drops the earlier alert registration. The old read pipe is replaced by
    // a fresh one before the next request.
    EXPECT_FALSE(printer->AlertRegistered());
    auto again = printer->OpenPipe("PIPE01", &error);
    ASSERT_TRUE(again);
    in = std::move(again);
    Send(kModelQuery);
    EXPECT_EQ(Drain(), HexList({"A5 0007 40 E0 EB 00 00 B2 46"}));
}

TEST_F(PrinterTest, VanishWakesAPendingRead) {
    Make();
    std::atomic<long> result{1};
    std::thread reader([&] {
        uint8_t buf[32];
        result = in->Read(buf, sizeof buf);
    });
    // Spins until the reader is blocked inside Read, so the vanish below must wake a waiting read
    // rather than one not yet started.
    while (printer->BlockedReads() == 0)
        std::this_thread::yield();
    printer->SetBehaviour(With(sim::kFaultVanish));
    reader.join();
    EXPECT_EQ(result.load(), -ENODEV);
    EXPECT_FALSE(printer->Present());
}

TEST_F(PrinterTest, CancelEndsAPendingReadAndEveryLaterOne) {
    // NoAnswer keeps the read blocked, so the cancel has a waiting read to end.
    Make(With(sim::kFaultNoAnswer));
    Send(kModelQuery);
    std::atomic<long> result{1};
    std::thread reader([&] {
        uint8_t buf[32];
        result = in->Read(buf, sizeof buf);
    });
    while (printer->BlockedReads() == 0)
        std::this_thread::yield();
    in->Cancel();
    reader.join();
    EXPECT_EQ(result.load(), -ECANCELED);
    printer->SetBehaviour({});
    Send(kModelQuery);
    uint8_t buf[32];
    // The cancelled pipe stays cancelled even now that an answer is pending.
    EXPECT_EQ(in->Read(buf, sizeof buf), -ECANCELED);
    // The answer stays for the next pipe.
    int error = 0;
    auto fresh = printer->OpenPipe("PIPE01", &error);
    ASSERT_TRUE(fresh);
    // The 10 bytes are the model-query reply, left pending for whichever pipe reads next.
    EXPECT_EQ(fresh->Read(buf, sizeof buf), 10);
}

TEST_F(PrinterTest, CancelInterruptsLatency) {
    PrinterBehaviour b;
    b.latencyMs = 4000000000u;  // slept in steps: only the cancel can end it in time
    Make(b);
    Send(kModelQuery);
    std::thread reader([&] {
        uint8_t buf[32];
        EXPECT_EQ(in->Read(buf, sizeof buf), -ECANCELED);
    });
    // The cancel may come before the reader starts. Either way its read ends with ECANCELED, since
    // a cancel also ends later reads.
    in->Cancel();
    reader.join();
    // The reply is still pending: ending the wait does not consume it.
    EXPECT_EQ(printer->PendingOutputBytes(), 10u);
}

TEST_F(PrinterTest, PipesAreOneWayEach) {
    Make();
    uint8_t buf[8] = {0xA5};
    size_t written = 0;
    // PIPE01 refuses writes and PIPE00 refuses reads, both with EBADF; any other pipe name gives
    // ENOENT.
    EXPECT_EQ(in->Write(buf, 1, &written), EBADF);
    EXPECT_EQ(out->Read(buf, sizeof buf), -EBADF);
    int error = 0;
    EXPECT_FALSE(printer->OpenPipe("PIPE02", &error));
    EXPECT_EQ(error, ENOENT);
}

TEST_F(PrinterTest, WireRecordKeepsEveryPacketWithOffsetsWhateverTheWritePieces) {
    Make();
    Bytes stream(npa::kStartPacket.begin(), npa::kStartPacket.end());
    for (uint8_t b : H("A5 0004 50 E0 03 40 | 6A 75 | A5 0006 50 E0 E7 0C 01"))
        stream.push_back(b);
    // Written in pieces that cut the start packet and the headers.
    size_t written = 0;
    // The cuts fall inside the 19-byte start packet and, at byte 22, inside the registration's
    // header; the rest goes one byte at a time.
    ASSERT_EQ(out->Write(stream.data(), 2, &written), 0);
    ASSERT_EQ(out->Write(stream.data() + 2, 20, &written), 0);
    for (size_t i = 22; i < stream.size(); ++i)
        ASSERT_EQ(out->Write(&stream[i], 1, &written), 0);
    ASSERT_EQ(out->Write(H("00").data(), 1, &written), 0);  // completes the offline request

    auto record = printer->WireRecord();
    // The start packet is at 0, the 7-byte registration at 19, the two junk bytes at 26 and the
    // offline request at 28. Only the two packets count as commands.
    ASSERT_EQ(record.size(), 4u);
    EXPECT_EQ(record[0].kind, StreamItem::Kind::Start);
    EXPECT_EQ(record[0].offset, 0u);
    EXPECT_EQ(record[1].kind, StreamItem::Kind::Packet);
    EXPECT_EQ(record[1].offset, 19u);
    EXPECT_EQ(npa::Hex(record[1].bytes), npa::Hex(H(kRegister)));
    EXPECT_EQ(record[2].kind, StreamItem::Kind::Junk);
    EXPECT_EQ(record[2].offset, 26u);
    EXPECT_EQ(record[3].kind, StreamItem::Kind::Packet);
    EXPECT_EQ(record[3].offset, 28u);
    EXPECT_EQ(npa::Hex(record[3].bytes), npa::Hex(H(kOffline)));
    EXPECT_EQ(printer->ReceivedCommands().size(), 2u);
    EXPECT_TRUE(printer->Offline());
}

// The link's reader reads while its application thread writes: every answer arrives, in order.
TEST_F(PrinterTest, ConcurrentWriterAndReader) {
    // The split switch cuts reads into odd sizes, so the reader thread rebuilds packets with
    // NpaStreamParser. items is touched only by the reader until the join.
    Make(With(sim::kFaultSplit));
    constexpr int kCommands = 200;
    std::vector<StreamItem> items;
    std::thread reader([&] {
        NpaStreamParser parser;
        uint8_t buf[32];
        while (items.size() < kCommands) {
            long n = in->Read(buf, sizeof buf);
            if (n < 0)
                return;
            parser.Feed(buf, static_cast<size_t>(n), items);
        }
    });
    // Even indices send the preparatory request (command 03) and odd ones the model query (E0), so
    // the answers must alternate in the same order.
    for (int i = 0; i < kCommands; ++i)
        Send(i % 2 ? kModelQuery : kPreparatory);
    reader.join();
    ASSERT_EQ(items.size(), static_cast<size_t>(kCommands));
    for (int i = 0; i < kCommands; ++i) {
        EXPECT_EQ(npa::Command(items[static_cast<size_t>(i)].bytes), i % 2 ? 0xE0 : 0x03);
    }
    EXPECT_EQ(printer->ReceivedCommands().size(), static_cast<size_t>(kCommands));
}

}  // namespace
