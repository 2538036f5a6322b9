// The USB reader thread: reads the printer's read pipe while replies are expected, reassembles
// each reply and hands replies and alerts to the waiting command through the response slots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace nalo::link {

struct SlcLinkState;

// How the reader sorts a reassembled reply (by its command byte, then its flags).
enum class ReplyKind {
    IgnoredAlert,  // command 0xFF: nothing stored, the waiter is woken
    Alert,         // 0xF0..0xFE: stored
    CommandError,  // flags with 0x80 and 0x08: nothing stored, nothing signalled
    Response,      // anything else: stored
    NotAPacket,    // shorter than a packet header: nothing stored, nothing signalled
};
ReplyKind ClassifyReply(const uint8_t* reply, size_t length);

// Application thread. Before a reply is awaited: makes sure a reader serves the coming wait. A
// reader that is running is kept (bExpectingResponse set again, so one that was told to stop
// carries on); one that has ended, or that was told to stop and ends within a bounded wait, is
// joined and a new one started.
void EnsureReader(SlcLinkState& state);

// Application thread. Clears bExpectingResponse and cancels the reader's pending read, so the
// reader ends at once even when the printer has gone away. Does not wait.
void RequestReaderStop(SlcLinkState& state);

// Application thread. Makes a running reader drop the read pipe it holds when that pipe
// belongs to another device than devicePath, so its next pipe open uses the new device.
void RedirectReader(SlcLinkState& state, const std::string& devicePath);

// Application thread. RequestReaderStop, then waits at most waitMs of clock time for the reader
// to end and joins it. False when the reader did not end in time (it is then left to end).
bool StopReader(SlcLinkState& state, uint32_t waitMs);

// Application thread. Stops the reader and joins it without a time limit (tests, reset).
void StopReaderAndJoin(SlcLinkState& state);

// Whether a reader thread exists that has not yet left its loop.
bool ReaderRunning(SlcLinkState& state);

// The thread body (UsbReadPort); returns 0 when it ends.
int UsbReadPort(SlcLinkState* state);

}  // namespace nalo::link
