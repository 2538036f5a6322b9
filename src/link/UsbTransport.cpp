// USB send path (UsbSendCommand) and the wait for a reply (UsbGetResponse). A reply is matched to
// its command only by order: whatever the reader stores next answers the outstanding command.
#include "link/UsbTransport.h"

#include <array>
#include <cstring>

#include "link/DiagnosticLog.h"
#include "link/LinkState.h"
#include "link/NpaPackets.h"
#include "link/ResponseSlots.h"
#include "link/Slc.h"
#include "link/UsbDiscovery.h"
#include "link/UsbReader.h"
#include "platform/UsbBus.h"

namespace nalo::link {

// Every command is preceded by this start packet on the same pipe, and UsbSendCommand treats any
// non-zero result as a failed write.
int SendNPAStart(platform::UsbPipe& pipe) {
    size_t written = 0;
    return pipe.Write(kNpaStartPacket, sizeof kNpaStartPacket, &written);
}

// Copies the command into a local buffer and reads its flags and command code from that copy. It
// then opens the write pipe, writes the start packet followed by the command, and waits for a
// reply when there is a buffer or the flags ask for one.
int UsbSendCommand(const std::string& devicePath, const uint8_t* command, uint16_t length,
                   uint8_t* reply, uint32_t* replyLength) {
    // The size check comes before any copy, so the fixed local packet buffer can never be overrun.
    if (length > kMaxCommandLength) {
        LogMessage(kLogTrace, "UsbSendCommand(): command too large!\n");
        return SLC_SEND_TOOLARGE;
    }
    uint8_t packet[kMaxCommandLength];
    if (command && length)
        std::memcpy(packet, command, length);
    // A command too short to reach a field counts as having flags 0 and code 0, so it never asks
    // for a response.
    const uint8_t flags = length > kNpaFlagsOffset ? packet[kNpaFlagsOffset] : 0;
    const uint8_t code = length > kNpaCommandOffset ? packet[kNpaCommandOffset] : 0;
    const bool responseRequested = (flags & kNpaFlagResponseRequested) != 0;

    // A null pointer or a zero capacity means no buffer. replyLength is cleared at once, so the
    // caller sees an empty reply even if nothing is awaited.
    const bool noBuffer = !reply || !replyLength || *replyLength == 0;
    if (noBuffer) {
        if (replyLength)
            *replyLength = 0;
        // This is only logged: the command is still sent and the reply still awaited, but it is
        // then thrown away.
        if (responseRequested) {
            LogMessage(kLogTrace, "UsbSendCommand(): no buffer but response requested!\n");
        }
    }

    // A new pipe is opened for each command. When the open fails, nothing has been written yet.
    std::unique_ptr<platform::UsbPipe> pipe = OpenUsbHandle(devicePath, "PIPE00");
    if (!pipe)
        return SLC_OPEN_FAIL;

    int status = SendNPAStart(*pipe);
    if (status != 0) {
        LogMessage(kLogTrace, "SendNPAStart() returned %d\n", status);
        return SLC_SEND_WRITEFAIL;
    }
    size_t written = 0;
    status = pipe->Write(packet, length, &written);
    // A short write counts as a failure just like an error status, and no reply is awaited.
    if (status != 0 || written < length) {
        LogMessage(kLogTrace, "UsbSendCommand(): Error %d, but wrote %d bytes\n", status,
                   static_cast<int>(written));
        if (replyLength)
            *replyLength = 0;
        return SLC_SEND_WRITEFAIL;
    }
    // The write pipe stays open while the reply is awaited.
    if (!noBuffer || responseRequested) {
        // The command code is passed so that only a reply carrying it is taken. A null reply makes
        // the wait discard what it finds.
        return UsbGetResponse(noBuffer ? nullptr : reply, replyLength, code);
    }
    // No buffer and no response requested: the send finishes without touching the response slots.
    return SLC_OK;
}

namespace {

// Hands an alert that is nobody's reply to the link's alert handler.
void PassOnAlert(const uint8_t* alert, uint32_t length) {
    LogMessage(kLogTrace, "UsbGetResponse() - alert %02X is not the reply, passed on\n",
               alert[kNpaCommandOffset]);
    // When no handler is set, the alert is only logged and then lost.
    const AlertHandler& handler = LinkState().alertHandler;
    if (handler)
        handler(alert, length);
}

}  // namespace

// Loops over the stored items oldest first. When nothing is stored, it blocks on the slot signal
// for the time left. An oversize item ends the wait with an overflow, an item that does not match
// is passed on or dropped, and the first match is copied out.
int AwaitResponse(ResponseSlots& slots, platform::Clock& clock, uint32_t waitMs, uint8_t* reply,
                  uint32_t* replyLength, AwaitedAnswer awaited) {
    std::array<uint8_t, kReplySlotSize> item;
    uint32_t itemLength = 0;
    // Alerts and stray replies do not buy more time: a printer that chatters without answering
    // still times out.
    const uint64_t deadline = clock.NowMs() + waitMs;
    for (;;) {
        ResponseSlots::Taken taken = slots.TakeOldest(item, &itemLength);
        if (taken == ResponseSlots::Taken::Nothing) {
            const uint64_t now = clock.NowMs();
            // Every wait uses the one deadline. For example, with waitMs 3000 and an alert handled
            // at 1000 ms, the next wait gets at most 2000 ms.
            const uint32_t left = now < deadline ? static_cast<uint32_t>(deadline - now) : 0;
            // When no time is left, the wait ends without calling WaitSignal; a time-out always
            // leaves *replyLength at 0.
            if (left == 0 || !slots.WaitSignal(clock, left)) {
                if (replyLength)
                    *replyLength = 0;
                LogMessage(kLogTrace,
                           "UsbGetResponse() - RESPONSE_WAIT_TIMEOUT occured after %d ms, "
                           "returning SLC_SEND_READFAIL\n",
                           static_cast<int>(waitMs));
                return SLC_SEND_READFAIL;
            }
            taken = slots.TakeOldest(item, &itemLength);
            // The waiter can be woken without anything being stored, as the reader does for
            // command 0xFF. The loop then starts over with the same deadline.
            if (taken == ResponseSlots::Taken::Nothing) {
                LogMessage(kLogTrace,
                           "UsbGetResponse() - Since LookAgain is true, we will look for a "
                           "response\n");
                continue;
            }
        }
        if (taken == ResponseSlots::Taken::Oversize) {
            // The reply did not fit a slot; it is lost whatever the caller's capacity.
            LogMessage(kLogTrace, "UsbGetResponse() - the reply was too large for a slot\n");
            if (replyLength)
                *replyLength = 0;
            return SLC_SEND_OVERFLOW;
        }
        // An item too short to hold a code byte gets code 0 and can only match an awaited code 0.
        const uint8_t code = itemLength > kNpaCommandOffset ? item[kNpaCommandOffset] : 0;
        if (!awaited.Matches(code)) {
            if (code >= kNpaAlertFirst && code <= kNpaAlertLast) {
                PassOnAlert(item.data(), itemLength);
            } else {
                LogMessage(kLogTrace,
                           "UsbGetResponse() - a reply to command %02X while awaiting %02X, "
                           "dropped\n",
                           code, awaited.code);
            }
            continue;
        }
        // The matching reply has already left its slot, so with no buffer it is discarded and the
        // wait still succeeds.
        if (!reply || !replyLength)
            return SLC_OK;
        // The caller's capacity is checked only after the reply is taken, so a reply that is too
        // large is lost. For example, a 40-byte reply with a 32-byte buffer gives
        // SLC_SEND_OVERFLOW and *replyLength 0.
        if (itemLength > *replyLength) {
            LogMessage(kLogTrace, "UsbGetResponse() - reply of %d bytes, buffer holds %d\n",
                       static_cast<int>(itemLength), static_cast<int>(*replyLength));
            *replyLength = 0;
            return SLC_SEND_OVERFLOW;
        }
        std::memcpy(reply, item.data(), itemLength);
        *replyLength = itemLength;
        LogMessage(kLogData, "UsbGetResponse() - reply:\n");
        LogDump(reply, static_cast<uint16_t>(itemLength));
        return SLC_OK;
    }
}

int UsbAwaitAnswer(uint8_t* reply, uint32_t* replyLength, AwaitedAnswer awaited) {
    SlcLinkState& state = LinkState();
    LogMessage(kLogTrace, "UsbGetResponse() - waiting for the reply to command %02X\n",
               awaited.code);
    // The reader must be serving before the wait starts; otherwise nothing fills the slots and the
    // wait runs into its time-out.
    EnsureReader(state);
    return AwaitResponse(state.slots, LinkClock(), state.responseWaitMs, reply, replyLength,
                         awaited);
}

int UsbGetResponse(uint8_t* reply, uint32_t* replyLength, uint8_t command) {
    // ReplyTo sets both codes to the command, so only its own reply is accepted.
    return UsbAwaitAnswer(reply, replyLength, AwaitedAnswer::ReplyTo(command));
}

}  // namespace nalo::link
