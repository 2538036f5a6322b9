// The USB reader thread (UsbReadPort) and its lifecycle. The reader never holds
// G_hTransactionInfo across a pipe open, a pause or a read, and every pause gives way to a
// close, so closing or shutting down never waits on a printer that has gone away.
#include "link/UsbReader.h"

#include <cerrno>
#include <memory>
#include <vector>

#include "link/DiagnosticLog.h"
#include "link/LinkState.h"
#include "link/NpaPackets.h"
#include "link/ReplyAssembler.h"
#include "link/UsbDiscovery.h"
#include "platform/Clock.h"

namespace nalo::link {

namespace {

constexpr uint32_t kPipeRetryPauseMs = 200;
constexpr uint32_t kReadErrorPauseMs = 500;
// How long a new wait lets a reader that was told to stop finish before starting another.
constexpr uint32_t kReaderEndWaitMs = 1000;

// Pauses the reader for ms of clock time, cut short when bExpectingResponse is cleared.
// Returns whether the reader is still expected to run.
bool ReaderPause(SlcLinkState& state, uint32_t ms) {
    ReaderControl& rc = state.reader;
    std::unique_lock<std::mutex> lock(rc.mutex);
    LinkClock().WaitFor(lock, rc.cv, ms, [&rc] { return !rc.expecting.load(); });
    return rc.expecting.load();
}

void ForgetActivePipe(ReaderControl& rc) {
    std::lock_guard<std::mutex> lock(rc.mutex);
    rc.activePipe.reset();
    rc.activePipePath.clear();
}

// ReadPkt over the open read pipe.
class PipeSource final : public PacketSource {
  public:
    PipeSource(SlcLinkState& state, std::shared_ptr<platform::UsbPipe>& pipe)
        : state_(state), pipe_(pipe) {}

    long ReadPkt(uint8_t* buffer, size_t capacity) override {
        if (!pipe_)
            return -EBADF;
        // Told to stop: the reply in progress is of no use to anyone.
        if (!state_.reader.expecting.load())
            return -ECANCELED;
        long n = pipe_->Read(buffer, capacity);
        if (n < 0) {
            LogMessage(kLogTrace, "ReadPkt() - read failed, error %ld\n", -n);
            ForgetActivePipe(state_.reader);
            pipe_.reset();
            // A failing device is not hammered; a read cancelled by the link itself is not
            // a failure of the device.
            if (n != -ECANCELED)
                ReaderPause(state_, kReadErrorPauseMs);
            return n;
        }
        if (n > 0) {
            LogMessage(kLogData, "ReadPkt() - read %ld bytes:\n", n);
            LogDump(buffer, static_cast<uint16_t>(n));
        }
        return n;
    }

  private:
    SlcLinkState& state_;
    std::shared_ptr<platform::UsbPipe>& pipe_;
};

void StoreItem(SlcLinkState& state, const uint8_t* reply, size_t length, bool tooLarge,
               const char* what) {
    int slot = state.slots.Store(reply, tooLarge ? SIZE_MAX : length);
    if (slot < 0) {
        LogMessage(kLogTrace, "UsbReadPort() - all slots are full, the %s is dropped\n", what);
    } else if (tooLarge || length > kReplySlotSize) {
        LogMessage(kLogTrace,
                   "UsbReadPort() - the %s is larger than %d bytes, marked too large in slot %d\n",
                   what, static_cast<int>(kReplySlotSize), slot);
    } else {
        LogMessage(kLogTrace, "UsbReadPort() - saving %s in slot %d\n", what, slot);
    }
    state.slots.Signal();
}

void Deliver(SlcLinkState& state, const uint8_t* reply, size_t length,
             const ReplyAssembler::Outcome& outcome) {
    if (length == 0) {
        LogMessage(kLogTrace, "returned from UsbReadResponse with responseBufLen=%d\n", 0);
        return;
    }
    LogMessage(kLogData, "UsbReadPort() - received %d bytes:\n", static_cast<int>(length));
    LogDump(reply, static_cast<uint16_t>(length));
    switch (ClassifyReply(reply, length)) {
        case ReplyKind::IgnoredAlert:
            LogMessage(kLogTrace, "UsbReadPort(): It's an alert we don't care about!\n");
            state.slots.Signal();
            break;
        case ReplyKind::Alert:
            LogMessage(kLogTrace, "UsbReadPort(): It's an alert!\n");
            StoreItem(state, reply, length, outcome.overflowed, "alert");
            break;
        case ReplyKind::CommandError:
            LogMessage(kLogTrace, "UsbReadPort(): It's a command error, tossing.\n");
            break;
        case ReplyKind::Response:
            LogMessage(kLogTrace, "UsbReadPort(): It's a response!\n");
            StoreItem(state, reply, length, outcome.overflowed, "response");
            break;
        case ReplyKind::NotAPacket:
            LogMessage(kLogTrace, "UsbReadPort(): %d bytes are no packet, tossing.\n",
                       static_cast<int>(length));
            break;
    }
}

}  // namespace

ReplyKind ClassifyReply(const uint8_t* reply, size_t length) {
    if (length < kNpaHeaderSize)
        return ReplyKind::NotAPacket;
    uint8_t command = reply[kNpaCommandOffset];
    uint8_t flags = reply[kNpaFlagsOffset];
    if (command == kNpaAlertIgnored)
        return ReplyKind::IgnoredAlert;
    if (command >= kNpaAlertFirst && command <= kNpaAlertLast)
        return ReplyKind::Alert;
    if ((flags & kNpaFlagErrorMask) == kNpaFlagErrorMask)
        return ReplyKind::CommandError;
    return ReplyKind::Response;
}

int UsbReadPort(SlcLinkState* statePtr) {
    // The reader works towards the waiting command's reply: it holds the clock (taken for it by
    // EnsureReader) whenever it is not waiting on the clock or blocked on an empty pipe.
    platform::Clock& clock = LinkClock();
    clock.Adopt(1);
    struct ShareEnd {
        platform::Clock& clock;
        ~ShareEnd() { clock.ReleaseThread(); }
    } shareEnd{clock};
    SlcLinkState& state = *statePtr;
    ReaderControl& rc = state.reader;
    ReplyAssembler assembler;  // secondResBuf starts empty with every reader
    std::vector<uint8_t> reply(ReplyAssembler::kCapacity);

    std::unique_lock<std::mutex> lock(rc.mutex);
    while (rc.expecting.load()) {
        lock.unlock();
        std::shared_ptr<platform::UsbPipe> pipe;
        std::string path;
        for (;;) {
            path = state.DevicePath();
            pipe = OpenUsbHandle(path, "PIPE01", [&state](uint32_t ms) { ReaderPause(state, ms); });
            if (pipe || !ReaderPause(state, kPipeRetryPauseMs))
                break;
        }
        lock.lock();
        if (!pipe || !rc.expecting.load())
            break;
        rc.activePipe = pipe;
        rc.activePipePath = path;
        lock.unlock();

        size_t length = reply.size();
        PipeSource source(state, pipe);
        ReplyAssembler::Outcome outcome =
            assembler.UsbReadResponse(source, reply.data(), &length, ReplyAssembler::kReadSize);
        Deliver(state, reply.data(), length, outcome);

        ForgetActivePipe(rc);
        pipe.reset();  // the read pipe is closed after every reply
        lock.lock();
    }
    rc.ended = true;
    rc.activePipe.reset();
    rc.activePipePath.clear();
    lock.unlock();
    rc.cv.notify_all();
    LogMessage(kLogTrace,
               "UsbReadPort(), couldn't open port or no one is expecting a response, "
               "exiting...\n");
    return 0;
}

void EnsureReader(SlcLinkState& state) {
    ReaderControl& rc = state.reader;
    std::unique_lock<std::mutex> lock(rc.mutex);
    if (rc.thread.joinable() && !rc.ended && !rc.expecting.load()) {
        // Told to stop (its read was cancelled): it ends at once; start afresh after it.
        LinkClock().WaitFor(lock, rc.cv, kReaderEndWaitMs, [&rc] { return rc.ended; });
    }
    if (rc.thread.joinable() && rc.ended) {
        lock.unlock();
        rc.thread.join();
        lock.lock();
    }
    rc.expecting = true;
    if (rc.thread.joinable()) {
        // A reader that did not end in time is kept and serves this wait.
        LogMessage(kLogTrace, "UsbGetResponse() - the reader thread carries on\n");
        return;
    }
    rc.ended = false;
    LinkClock().Hold();  // the new reader's share, from before it runs
    rc.thread = std::thread(UsbReadPort, &state);
}

void RequestReaderStop(SlcLinkState& state) {
    ReaderControl& rc = state.reader;
    {
        std::lock_guard<std::mutex> lock(rc.mutex);
        rc.expecting = false;
        if (rc.activePipe)
            rc.activePipe->Cancel();
    }
    rc.cv.notify_all();
}

void RedirectReader(SlcLinkState& state, const std::string& devicePath) {
    ReaderControl& rc = state.reader;
    std::lock_guard<std::mutex> lock(rc.mutex);
    if (rc.activePipe && rc.activePipePath != devicePath)
        rc.activePipe->Cancel();
}

bool StopReader(SlcLinkState& state, uint32_t waitMs) {
    RequestReaderStop(state);
    ReaderControl& rc = state.reader;
    std::unique_lock<std::mutex> lock(rc.mutex);
    if (!rc.thread.joinable())
        return true;
    if (!LinkClock().WaitFor(lock, rc.cv, waitMs, [&rc] { return rc.ended; }))
        return false;
    lock.unlock();
    rc.thread.join();
    return true;
}

void StopReaderAndJoin(SlcLinkState& state) {
    RequestReaderStop(state);
    if (state.reader.thread.joinable())
        state.reader.thread.join();
}

bool ReaderRunning(SlcLinkState& state) {
    ReaderControl& rc = state.reader;
    std::lock_guard<std::mutex> lock(rc.mutex);
    return rc.thread.joinable() && !rc.ended;
}

}  // namespace nalo::link
