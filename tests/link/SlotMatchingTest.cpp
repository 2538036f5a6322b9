// Reply matching through the three response slots: the waiter takes items oldest first until one
// carries the code of its command, passes alerts on, drops replies to other commands, and keeps
// one time-out for the whole wait.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "link/LinkFixture.h"
#include "link/LinkState.h"
#include "link/NpaPackets.h"
#include "link/ResponseSlots.h"
#include "link/Slc.h"
#include "link/UsbTransport.h"

namespace nalo::link::testing {
namespace {

// Seven bytes: start byte A5, length 0004 counting flags, command and two data bytes, flags 00,
// command F0, data 0C 01.
const Bytes kAlert = Hex("A5 0004 00 F0 0C01");           // alert F0, data 0C 01
const Bytes kReply = Packet(0x00, 0x31, Filler(15));      // 20-byte reply to command 31
const Bytes kLongReply = Packet(0x00, 0x31, Filler(95));  // 100-byte reply

// Each test starts from a freshly reset library and empty slots; every wait allows 12000 ms on the
// fake clock and accepts only a reply whose command byte is 0x31.
class SlotMatching : public LinkTest {
  protected:
    SlotMatching() {
        SlcInit();
        slots.Reset();
    }
    int Await(uint8_t* reply, uint32_t* length) {
        return AwaitResponse(slots, machine.clock, 12000, reply, length,
                             AwaitedAnswer::ReplyTo(0x31));
    }
    ResponseSlots slots;
};

// Store returns the index of the slot it filled, so the alert takes slot 0 and the reply slot 1.
TEST_F(SlotMatching, SeveralItemsBeforeTheWakeGiveTheReplyAndEmptyAllSlots) {
    EXPECT_EQ(slots.Store(kAlert.data(), kAlert.size()), 0);
    EXPECT_EQ(slots.Store(kReply.data(), kReply.size()), 1);
    slots.Signal();
    slots.Signal();  // the count stays at 1
    uint8_t reply[64];
    uint32_t length = sizeof reply;
    // The wait takes the alert from slot 0 first, passes it on, then matches the reply in slot 1
    // and stops.
    ASSERT_EQ(Await(reply, &length), SLC_OK);
    EXPECT_EQ(Bytes(reply, reply + length), kReply);
    for (int i = 0; i < ResponseSlots::kSlotCount; ++i)
        EXPECT_EQ(slots.SlotLength(i), 0u);
    // The second release found the count at its maximum: no further wake is pending.
    length = sizeof reply;
    // Nothing is stored and no wake is pending, so the wait runs until the 12000 ms time-out.
    EXPECT_EQ(Await(reply, &length), SLC_SEND_READFAIL);
}

// Slots are not reset between cases; each successful or overflowing wait leaves them empty for the
// next case.
TEST_F(SlotMatching, ReplyCapacityDecidesBetweenCopyAndOverflow) {
    struct {
        Bytes item;
        uint32_t capacity;
        int result;
        uint32_t length;
    } cases[] = {
        {kReply, 64, SLC_OK, 20},
        {kLongReply, 64, SLC_SEND_OVERFLOW, 0},
        {kLongReply, 100, SLC_OK, 100},
    };
    for (const auto& c : cases) {
        slots.Store(c.item.data(), c.item.size());
        slots.Signal();
        Bytes reply(c.capacity);
        uint32_t length = c.capacity;
        EXPECT_EQ(Await(reply.data(), &length), c.result) << c.item.size() << " in " << c.capacity;
        EXPECT_EQ(length, c.length);
    }
}

TEST_F(SlotMatching, ReplyOneByteLongerThanASlotGivesOverflowWhateverTheCapacity) {
    Bytes largest(kReplySlotSize, 0x5A);
    // Offset 4 is the command byte after A5, the two length bytes and the flags.
    largest[4] = 0x31;  // the awaited command's code
    Bytes tooLarge(kReplySlotSize + 1, 0x5B);
    ASSERT_EQ(slots.Store(largest.data(), largest.size()), 0);
    EXPECT_EQ(slots.SlotLength(0), kReplySlotSize);
    slots.Signal();
    Bytes reply(4 * kReplySlotSize);
    uint32_t length = static_cast<uint32_t>(reply.size());
    EXPECT_EQ(Await(reply.data(), &length), SLC_OK);
    EXPECT_EQ(length, kReplySlotSize);

    // One byte past the slot size is not stored; the slot holds kOversizeMarker instead, and the
    // wait reports overflow even with room for four slots.
    ASSERT_EQ(slots.Store(tooLarge.data(), tooLarge.size()), 0);
    EXPECT_EQ(slots.SlotLength(0), ResponseSlots::kOversizeMarker);
    slots.Signal();
    length = static_cast<uint32_t>(reply.size());
    EXPECT_EQ(Await(reply.data(), &length), SLC_SEND_OVERFLOW);
    EXPECT_EQ(length, 0u);
}

TEST_F(SlotMatching, EmptyWakeUpRestartsTheFullWait) {
    SetLoggingLevel(2);
    // The library is reset and initialised again after the registry change, before the wait whose
    // log lines are checked.
    SlcResetForTests();
    SlcInit();
    slots.Signal();  // as after an ignored 0xFF alert: nothing stored
    uint8_t reply[64];
    uint32_t length = sizeof reply;
    // Exactly one more timed-out wait shows that the empty wake led to a single full 12000 ms
    // wait.
    uint64_t timedOut = machine.clock.TimedOutWaits();
    EXPECT_EQ(Await(reply, &length), SLC_SEND_READFAIL);
    EXPECT_EQ(machine.clock.TimedOutWaits(), timedOut + 1);
    std::string log = ReadText(machine.LogPath());
    EXPECT_NE(log.find("UsbGetResponse() - Since LookAgain is true, we will look for a response\n"),
              std::string::npos);
    EXPECT_NE(log.find("UsbGetResponse() - RESPONSE_WAIT_TIMEOUT occured after 12000 ms, "
                       "returning SLC_SEND_READFAIL\n"),
              std::string::npos);
}

TEST_F(SlotMatching, LateReplyToAnotherCommandIsNotTakenAsTheReply) {
    const Bytes lateReply = Packet(0x00, 0x30, Filler(15));  // an earlier command's reply
    uint8_t reply[64];
    uint32_t length = sizeof reply;
    // This first wait times out, so the reply to 0x30 arrives with no command waiting for it.
    EXPECT_EQ(Await(reply, &length), SLC_SEND_READFAIL);
    slots.Store(lateReply.data(), lateReply.size());
    slots.Signal();
    slots.Store(kReply.data(), kReply.size());
    slots.Signal();
    length = sizeof reply;
    // The reply to 0x30 is dropped and the wait goes on to the reply to 0x31.
    EXPECT_EQ(Await(reply, &length), SLC_OK);
    EXPECT_EQ(Bytes(reply, reply + length), kReply);
}

TEST_F(SlotMatching, AlertsGoToTheAlertHandlerAndTheWaitGoesOn) {
    std::vector<Bytes> passedOn;
    SlcSetAlertHandler([&passedOn](const uint8_t* alert, uint32_t length) {
        passedOn.emplace_back(alert, alert + length);
    });
    const Bytes otherAlert = Hex("A5 0003 00 F3 00");
    // Stored out of slot order: the alert in slot 1 came first, the reply went into freed slot 0.
    slots.Store(kAlert.data(), kAlert.size());
    slots.Store(otherAlert.data(), otherAlert.size());
    uint8_t reply[64];
    uint32_t length = sizeof reply;
    std::array<uint8_t, kReplySlotSize> first;
    ASSERT_EQ(slots.TakeOldest(first, &length), ResponseSlots::Taken::Item);
    EXPECT_EQ(Bytes(first.data(), first.data() + length), kAlert);
    slots.Store(kReply.data(), kReply.size());
    slots.Signal();
    length = sizeof reply;
    EXPECT_EQ(Await(reply, &length), SLC_OK);
    EXPECT_EQ(Bytes(reply, reply + length), kReply);
    // Only otherAlert reaches the handler; kAlert was taken directly and never went through the
    // wait.
    ASSERT_EQ(passedOn.size(), 1u);
    EXPECT_EQ(passedOn[0], otherAlert);
    // The handler captures a local vector by reference, so it is cleared before that vector goes
    // out of scope.
    SlcSetAlertHandler(nullptr);
}

TEST_F(SlotMatching, AlertsAloneDoNotExtendTheTimeOut) {
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(slots.Store(kAlert.data(), kAlert.size()), i);
    // Three slots hold the three alerts, so the reply finds no free slot and is lost.
    EXPECT_EQ(slots.Store(kReply.data(), kReply.size()), -1);  // all slots full: dropped
    slots.Signal();
    uint8_t reply[64];
    uint32_t length = sizeof reply;
    const uint64_t start = machine.clock.NowMs();
    EXPECT_EQ(Await(reply, &length), SLC_SEND_READFAIL);
    // Handling the alerts does not reset the deadline: the fake clock moves exactly 12000 ms.
    EXPECT_EQ(machine.clock.NowMs() - start, 12000u);
}

TEST_F(SlotMatching, OfflineWaitTakesTheOfflineAlertButNoOtherAlert) {
    const Bytes otherAlert = Hex("A5 0003 00 F3 00");
    slots.Store(otherAlert.data(), otherAlert.size());
    slots.Store(kAlert.data(), kAlert.size());
    slots.Signal();
    uint8_t reply[64];
    uint32_t length = sizeof reply;
    // The answer to the offline command is kAlert itself; otherAlert, stored before it, is still
    // passed over.
    EXPECT_EQ(AwaitResponse(slots, machine.clock, 12000, reply, &length,
                            AwaitedAnswer{kNpaOfflineCommand, kNpaOfflineAlert}),
              SLC_OK);
    EXPECT_EQ(Bytes(reply, reply + length), kAlert);
}

TEST_F(SlotMatching, WithoutABufferTheItemIsDiscarded) {
    slots.Store(kReply.data(), kReply.size());
    slots.Signal();
    // With null buffer and length the matching reply is still removed from its slot and the wait
    // succeeds.
    EXPECT_EQ(Await(nullptr, nullptr), SLC_OK);
    EXPECT_EQ(slots.SlotLength(0), 0u);
}

}  // namespace
}  // namespace nalo::link::testing
