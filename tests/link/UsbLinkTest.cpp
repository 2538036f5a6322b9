// The USB port end to end over a scripted printer: what goes on the wire, how replies reach the
// caller through the reader thread, the offline conversation, and how closing and shutting
// down stay bounded when the printer stops answering or goes away.
#include <gtest/gtest.h>

#include <cerrno>

#include "link/LinkFixture.h"
#include "link/LinkState.h"
#include "link/UsbReader.h"

namespace nalo::link::testing {
namespace {

using platform::UsbInterfaceClass;

const std::string kPathA = R"(\\?\usb#vid_043d&pid_0091#a1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2})";
const std::string kPathB = R"(\\?\usb#vid_043d&pid_0091#b2#{28d78fad-5a12-11d1-ae5b-0000f803a8c2})";
const std::string kId = "MFG:Corvane;MODEL:Corvane X1;CMD:NPAP,PCL;";

// NPA start: A5 | len 0010 | flags 80 | cmd A4 | 14 data bytes.
const Bytes kStart = Hex("A5 0010 80 A4 5BA4 5B10 EFA4 5B11 EE00 FF13 EC2E");
// A query asking for a reply: A5 | len 0004 | flags 50 | cmd 31 | data 0001.
const Bytes kQuery50 = Hex("A5 0004 50 31 0001");
// The same without the response bit: flags 40.
const Bytes kQuery40 = Hex("A5 0004 40 31 0001");
// Replies to command 31: 20 bytes (15 data) and 100 bytes (95 data).
const Bytes kReply20 = Packet(0x00, 0x31, Filler(15));
const Bytes kReply100 = Packet(0x00, 0x31, Filler(95));
// A command error: flags 88.
const Bytes kCommandError = Hex("A5 0003 88 31 00");
// An alert the link ignores: cmd FF.
const Bytes kAlertFF = Hex("A5 0003 00 FF 00");

// Offline conversation packets.
const Bytes kRegister = Hex("A5 0004 50 E0 0340");
const Bytes kDeregister = Hex("A5 0004 50 E0 0300");
const Bytes kUsbOffline = Hex("A5 0006 50 E0 E70C 01 00");
const Bytes kUsbOnline = Hex("A5 0006 50 E0 E70C 00 00");
const Bytes kRegisterAck = Hex("A5 0004 00 E0 0340");
// Reply (cmd E0) and alert (cmd F0) with the ninth byte (offset 8) given.
Bytes OfflineReply(uint8_t ninth) {
    return Packet(0x00, 0xE0, {0xE7, 0x0C, 0x01, ninth});
}
Bytes OfflineAlert(uint8_t ninth) {
    return Packet(0x00, 0xF0, {0xE7, 0x0C, 0x01, ninth});
}

int Send(const std::string& port, const Bytes& command, uint8_t* reply, uint32_t* replyLength) {
    return SlcSendCommand(port, command.data(), static_cast<uint16_t>(command.size()), reply,
                          replyLength);
}

class UsbLink : public LinkTest {
  protected:
    UsbLink() {
        printer = machine.usb.Add(UsbInterfaceClass::Device, 0, kPathA, kId);
        machine.usb.portLinks["USB001"] = kPathA;
        EXPECT_EQ(SlcOpenPort("USB001"), SLC_OK);
    }
    // The printer answers every command (not the start packet) with the given bytes.
    void AnswerWith(const Bytes& reply, size_t chunk = 32) {
        printer->onWrite = [reply, chunk](FakePrinter& p, const Bytes& written) {
            if (written != kStart)
                p.Send(reply, chunk);
        };
    }
    int PipeOpens(const std::string& pipe) {
        int n = 0;
        for (const std::string& open : machine.usb.PipeOpens())
            n += open.ends_with(pipe);
        return n;
    }
    std::shared_ptr<FakePrinter> printer;
};

TEST_F(UsbLink, ReplyIsCopiedIntoTheCallersBuffer) {
    AnswerWith(kReply20);
    uint8_t reply[64];
    uint32_t length = sizeof reply;
    ASSERT_EQ(Send("USB001", kQuery50, reply, &length), SLC_OK);
    EXPECT_EQ(Bytes(reply, reply + length), kReply20);
    // The start packet and the command, each in its own write.
    EXPECT_EQ(printer->Writes(), (std::vector<Bytes>{kStart, kQuery50}));
}

TEST_F(UsbLink, ReplyOutcomesByCapacityAndContent) {
    // 9000 data bytes in two packets: fits no slot, whatever the caller's capacity.
    Bytes huge =
        Concat({Packet(0x20, 0x31, Bytes(4500, 0x11)), Packet(0x00, 0x31, Bytes(4500, 0x22))});
    // 120000 data bytes in two packets: more than the reader keeps of one reply.
    Bytes beyond =
        Concat({Packet(0x20, 0x31, Bytes(60000, 0x33)), Packet(0x00, 0x31, Bytes(60000, 0x44))});
    struct {
        const char* what;
        std::vector<Bytes> answer;
        uint32_t capacity;
        int result;
        Bytes delivered;
    } cases[] = {
        {"fits", {kReply100}, 2048, SLC_OK, kReply100},
        {"longer than the buffer", {kReply100}, 64, SLC_SEND_OVERFLOW, {}},
        {"longer than a slot", {huge}, 16384, SLC_SEND_OVERFLOW, {}},
        {"a full settings read",
         {Packet(0x00, 0x31, Bytes(4000, 0x55))},
         8192,
         SLC_OK,
         Packet(0x00, 0x31, Bytes(4000, 0x55))},
        {"beyond the assembly buffer", {beyond}, 8192, SLC_SEND_OVERFLOW, {}},
        {"command error is never stored", {kCommandError}, 64, SLC_SEND_READFAIL, {}},
        {"ignored alert, then the reply", {kAlertFF, kReply20}, 64, SLC_OK, kReply20},
        {"two packets joined",
         {Packet(0x20, 0x31, Filler(40)), Packet(0x00, 0x31, Filler(3))},
         2048,
         SLC_OK,
         Concat({Hex("A5 002D 00 31"), Filler(40), Filler(3)})},
    };
    for (const auto& c : cases) {
        printer->onWrite = [&c](FakePrinter& p, const Bytes& written) {
            if (written == kStart)
                return;
            for (const Bytes& b : c.answer)
                p.Send(b);
        };
        Bytes reply(c.capacity);
        uint32_t length = c.capacity;
        EXPECT_EQ(Send("USB001", kQuery50, reply.data(), &length), c.result) << c.what;
        EXPECT_EQ(Bytes(reply.begin(), reply.begin() + length), c.delivered) << c.what;
    }
}

TEST_F(UsbLink, NoBufferAndNoResponseBitReturnsRightAfterTheWrite) {
    AnswerWith(kReply20);
    uint32_t length = 0;
    EXPECT_EQ(Send("USB001", kQuery40, nullptr, &length), SLC_OK);
    EXPECT_EQ(length, 0u);
    EXPECT_FALSE(ReaderRunning(LinkState()));
    EXPECT_EQ(PipeOpens("PIPE01"), 0);
    EXPECT_EQ(printer->Wire(), Concat({kStart, kQuery40}));
}

TEST_F(UsbLink, NoBufferButResponseBitWaitsAndDiscards) {
    AnswerWith(kReply20);
    EXPECT_EQ(Send("USB001", kQuery50, nullptr, nullptr), SLC_OK);
    EXPECT_EQ(LinkState().slots.Deliveries(), 1u);
    printer->onWrite = nullptr;
    EXPECT_EQ(Send("USB001", kQuery50, nullptr, nullptr), SLC_SEND_READFAIL);
}

TEST_F(UsbLink, SendFailuresAndTheirResults) {
    uint8_t reply[64];
    uint32_t length = sizeof reply;
    Bytes tooLarge = Packet(0x50, 0x31, Bytes(513 - 5, 0));
    EXPECT_EQ(Send("USB001", tooLarge, reply, &length), SLC_SEND_TOOLARGE);
    EXPECT_TRUE(printer->Writes().empty());

    struct {
        const char* what;
        size_t failingWrite;  // 0: the start packet, 1: the command
        bool partial;
    } cases[] = {{"start packet fails", 0, false},
                 {"command fails", 1, false},
                 {"command written short", 1, true}};
    for (const auto& c : cases) {
        size_t base = printer->Writes().size();
        printer->writeFault = [&c, base](size_t index, size_t count, size_t* written) {
            if (index != base + c.failingWrite)
                return 0;
            *written = c.partial ? count - 1 : 0;
            return c.partial ? 0 : EIO;
        };
        length = sizeof reply;
        EXPECT_EQ(Send("USB001", kQuery50, reply, &length), SLC_SEND_WRITEFAIL) << c.what;
        if (c.failingWrite == 1) {
            EXPECT_EQ(length, 0u) << c.what;
        }
    }
    printer->writeFault = nullptr;
    machine.usb.pipeOpenFailures = 2;
    EXPECT_EQ(Send("USB001", kQuery50, reply, &length), SLC_OPEN_FAIL);
}

TEST_F(UsbLink, WaitUsesTheConfiguredTimeout) {
    SetLoggingLevel(2);
    SetDword(machine.registry, "SOFTWARE\\CORVANE\\CORSLC", "USBSendTimeout", 30);
    SlcResetForTests();
    ASSERT_EQ(SlcOpenPort("USB001"), SLC_OK);
    uint8_t reply[64];
    uint32_t length = sizeof reply;
    EXPECT_EQ(Send("USB001", kQuery50, reply, &length), SLC_SEND_READFAIL);
    EXPECT_EQ(length, 0u);
    EXPECT_NE(ReadText(machine.LogPath())
                  .find("UsbGetResponse() - RESPONSE_WAIT_TIMEOUT occured after 30000 ms, "
                        "returning SLC_SEND_READFAIL\n"),
              std::string::npos);
}

TEST_F(UsbLink, ReaderRecoversFromAReadError) {
    // Half a reply, then a failing read: the reply is abandoned and the pipe opened afresh.
    printer->onWrite = [](FakePrinter& p, const Bytes& written) {
        if (written == kStart)
            return;
        p.SendReads({Bytes(kReply20.begin(), kReply20.begin() + 10)});
        p.SendError(-EIO);
    };
    uint8_t reply[64];
    uint32_t length = sizeof reply;
    EXPECT_EQ(Send("USB001", kQuery50, reply, &length), SLC_SEND_READFAIL);
    AnswerWith(kReply20);
    length = sizeof reply;
    EXPECT_EQ(Send("USB001", kQuery50, reply, &length), SLC_OK);
    EXPECT_EQ(Bytes(reply, reply + length), kReply20);
    EXPECT_GE(PipeOpens("PIPE01"), 2);
}

// The printer's answers to the offline conversation; the second answer to the request is
// released only after the link has taken the first, as a real printer's would be.
struct OfflineCase {
    const char* name;
    uint8_t offline;
    std::vector<Bytes> answers;  // to the offline/online request, in order
    int result;
};

class OfflineConversation : public UsbLink, public ::testing::WithParamInterface<OfflineCase> {};

TEST_P(OfflineConversation, ResultAndWire) {
    const OfflineCase& c = GetParam();
    printer->onWrite = [&c](FakePrinter& p, const Bytes& written) {
        if (written == kRegister || written == kDeregister) {
            p.Send(kRegisterAck);
        } else if (written == kUsbOffline || written == kUsbOnline) {
            uint64_t taken = LinkState().slots.Deliveries();
            for (size_t i = 0; i < c.answers.size(); ++i) {
                p.SendWhen(c.answers[i],
                           [taken, i] { return LinkState().slots.Deliveries() >= taken + i; });
            }
        }
    };
    EXPECT_EQ(SlcOffline("USB001", c.offline), c.result);
    const Bytes& request = c.offline ? kUsbOffline : kUsbOnline;
    Bytes wire = Concat({kStart, kRegister, kStart, request});
    if (c.result == SLC_OK)
        wire = Concat({wire, kStart, kDeregister});
    EXPECT_EQ(printer->Wire(), wire);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, OfflineConversation,
    ::testing::Values(
        OfflineCase{"OfflineReplyThenAlert", 1, {OfflineReply(1), OfflineAlert(1)}, SLC_OK},
        OfflineCase{"OnlineReplyThenOfflineAlert",
                    0,
                    {OfflineReply(1), OfflineAlert(1)},
                    SLC_OFFLINE_REJECTED},
        OfflineCase{"OnlineReplyThenOnlineAlert", 0, {OfflineReply(1), OfflineAlert(0)}, SLC_OK},
        OfflineCase{"ReplyRejects", 1, {OfflineReply(0)}, SLC_OFFLINE_REJECTED},
        OfflineCase{"OnlineAlertFirstThenReply", 0, {OfflineAlert(0), OfflineReply(1)}, SLC_OK},
        OfflineCase{"AlertFirstThenRejectingReply",
                    1,
                    {OfflineAlert(1), OfflineReply(0)},
                    SLC_OFFLINE_REJECTED},
        OfflineCase{"AlertFirstInTheWrongState", 1, {OfflineAlert(0)}, SLC_OFFLINE_REJECTED},
        OfflineCase{"AlertFirstWithoutReply", 1, {OfflineAlert(1)}, SLC_OK},
        OfflineCase{"ReplyWithoutAlertKeepsTheReply", 1, {OfflineReply(1)}, SLC_OK},
        OfflineCase{"NoAnswerToTheRequest", 1, {}, SLC_SEND_READFAIL},
        // A reply to another command does not answer the request: the wait goes on and ends
        // in the time-out.
        OfflineCase{"OtherCommandAnswers", 1, {kReply20}, SLC_SEND_READFAIL}),
    [](const ::testing::TestParamInfo<OfflineCase>& info) { return info.param.name; });

TEST_F(UsbLink, NoAnswerToTheRegistrationSendsNoRequest) {
    SetLoggingLevel(1);
    SlcResetForTests();
    ASSERT_EQ(SlcOpenPort("USB001"), SLC_OK);
    EXPECT_EQ(SlcOffline("USB001", 1), SLC_OFFLINE_FAIL);
    EXPECT_EQ(printer->Wire(), Concat({kStart, kRegister}));
    EXPECT_NE(ReadText(machine.LogPath())
                  .find("SlcOffline(USB001, offline) - SlcSendCommand() failed with error code -6 "
                        "(we couldn't register for the offline alert)\n"),
              std::string::npos);
}

TEST_F(UsbLink, CloseAndShutdownStayBoundedWhenThePrinterVanished) {
    printer->onWrite = [](FakePrinter& p, const Bytes& written) {
        if (written != kStart)
            p.Vanish();
    };
    uint8_t reply[64];
    uint32_t length = sizeof reply;
    EXPECT_EQ(Send("USB001", kQuery50, reply, &length), SLC_SEND_READFAIL);
    // The reader now retries opening the read pipe of a device that is gone.
    uint64_t before = machine.clock.NowMs();
    EXPECT_EQ(SlcClosePort("USB001"), SLC_OK);
    SlcShutdown();
    EXPECT_LT(machine.clock.NowMs() - before, 1000u);
    EXPECT_FALSE(ReaderRunning(LinkState()));
    EXPECT_FALSE(LinkState().reader.thread.joinable());
}

TEST_F(UsbLink, ShutdownCancelsAReadBlockedForever) {
    uint8_t reply[64];
    uint32_t length = sizeof reply;
    EXPECT_EQ(Send("USB001", kQuery50, reply, &length), SLC_SEND_READFAIL);
    ASSERT_TRUE(printer->WaitUntilIdle());
    EXPECT_EQ(printer->ReadsInProgress(), 1);
    uint64_t before = machine.clock.NowMs();
    SlcShutdown();
    EXPECT_LT(machine.clock.NowMs() - before, 1000u);
    EXPECT_EQ(printer->ReadsInProgress(), 0);
    EXPECT_FALSE(LinkState().reader.thread.joinable());
    // The next operation starts a new reader.
    AnswerWith(kReply20);
    length = sizeof reply;
    EXPECT_EQ(Send("USB001", kQuery50, reply, &length), SLC_OK);
    EXPECT_EQ(Bytes(reply, reply + length), kReply20);
}

TEST_F(UsbLink, WaitStartingWhileTheReaderEndsIsServed) {
    AnswerWith(kReply20);
    uint8_t reply[64];
    for (int round = 0; round < 5; ++round) {
        uint32_t length = sizeof reply;
        ASSERT_EQ(Send("USB001", kQuery50, reply, &length), SLC_OK) << round;
        // Close (the reader is told to stop) and at once open and wait again.
        EXPECT_EQ(SlcClosePort("USB001"), SLC_OK);
        ASSERT_EQ(SlcOpenPort("USB001"), SLC_OK);
        length = sizeof reply;
        ASSERT_EQ(Send("USB001", kQuery50, reply, &length), SLC_OK) << round;
        EXPECT_EQ(Bytes(reply, reply + length), kReply20);
    }
}

TEST_F(UsbLink, OneReaderServesConsecutiveCommands) {
    AnswerWith(kReply20, 7);
    uint8_t reply[64];
    for (int i = 0; i < 20; ++i) {
        uint32_t length = sizeof reply;
        ASSERT_EQ(Send("USB001", kQuery50, reply, &length), SLC_OK) << i;
        ASSERT_EQ(Bytes(reply, reply + length), kReply20) << i;
    }
    EXPECT_TRUE(ReaderRunning(LinkState()));
}

TEST_F(UsbLink, OpeningAnotherPrinterRedirectsTheReader) {
    auto printerB = machine.usb.Add(UsbInterfaceClass::Device, 1, kPathB, kId);
    machine.usb.portLinks["USB002"] = kPathB;
    AnswerWith(kReply20);
    uint8_t reply[64];
    uint32_t length = sizeof reply;
    ASSERT_EQ(Send("USB001", kQuery50, reply, &length), SLC_OK);
    ASSERT_TRUE(printer->WaitUntilIdle());  // the reader waits on printer A's pipe
    // Printer A stays silent; printer B answers.
    printer->onWrite = nullptr;
    Bytes replyB = Packet(0x00, 0x31, Filler(15, 0x80));
    printerB->onWrite = [replyB](FakePrinter& p, const Bytes& written) {
        if (written != kStart)
            p.Send(replyB);
    };
    ASSERT_EQ(SlcOpenPort("USB002"), SLC_OK);
    length = sizeof reply;
    ASSERT_EQ(Send("USB002", kQuery50, reply, &length), SLC_OK);
    EXPECT_EQ(Bytes(reply, reply + length), replyB);
    EXPECT_TRUE(printer->Wire() == Concat({kStart, kQuery50}));
}

}  // namespace
}  // namespace nalo::link::testing
