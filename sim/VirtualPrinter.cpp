// Virtual USB printer: stream parsing, answers, fault switches and pipes.
#include "sim/VirtualPrinter.h"

#include <unistd.h>

#include <cstdio>

#include "platform/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace nalo::sim {

namespace {

// Junk the garbage fault puts before an answer: no 0xA5 in it, so the host has to look for the
// start of the packet.
const Bytes kJunk = {0x6A, 0x75, 0x6E, 0x6B, 0x0D, 0x0A};

// Read sizes of the split fault, in turn: odd cuts that fall inside headers as well as data.
constexpr size_t kSplitSizes[] = {3, 1, 7, 2, 13, 5, 31, 4};

// Total size an oversized reply is padded to: more than the host's largest reply slot (8192).
constexpr size_t kOversizeTotal = 8300;

// Latency is slept in short steps so that a cancelled read returns soon.
constexpr uint32_t kLatencyStepMs = 20;
// Pause between the two halves (reply and alert) of an offline/online answer. The host keeps only
// the newest of the items its reader stored before the waiting command woke up, so a printer that
// sends both back to back makes the host lose the first one and wait out its whole reply time-out;
// a real printer needs a moment to change state between the two, and so does this one.
constexpr uint32_t kFollowUpGapMs = 50;

// One direction per pipe: the write pipe feeds HostWrite and the read pipe drains HostRead; a call
// on the wrong direction fails with EBADF. The shared pointer keeps the printer alive for as long
// as the pipe exists, even after the machine lets go of it.
class PrinterPipe final : public platform::UsbPipe {
  public:
    PrinterPipe(std::shared_ptr<VirtualPrinter> printer, bool writes)
        : printer_(std::move(printer)), writes_(writes) {}

    // Returns a positive error code: EBADF on a read pipe, or the negated code from HostWrite
    // (ENODEV once the printer has vanished). *written is either 0 or the full count, never a
    // partial amount.
    int Write(const uint8_t* data, size_t count, size_t* written) override {
        if (written)
            *written = 0;
        if (!writes_)
            return EBADF;
        int rc = printer_->HostWrite(data, count);
        if (rc != 0)
            return -rc;
        if (written)
            *written = count;
        return 0;
    }

    // Returns the number of bytes taken, or a negative errno (-EBADF on a write pipe, -ECANCELED,
    // -ENODEV).
    long Read(uint8_t* buffer, size_t capacity) override {
        if (writes_)
            return -EBADF;
        return printer_->HostRead(buffer, capacity, cancelled_);
    }

    // The flag is never reset, so after one Cancel every later read on this pipe returns
    // -ECANCELED at once. WakeReaders takes the printer's mutex, so a reader cannot slip between
    // its flag check and its wait and miss the wake.
    void Cancel() override {
        cancelled_ = true;
        printer_->WakeReaders();
    }

  private:
    std::shared_ptr<VirtualPrinter> printer_;
    bool writes_;
    std::atomic<bool> cancelled_{false};
};

}  // namespace

// The printer must be owned by a shared_ptr because OpenPipe hands out shared_from_this().
std::shared_ptr<VirtualPrinter> VirtualPrinter::Create(VirtualPrinterConfig config,
                                                       platform::Clock* clock) {
    return std::make_shared<VirtualPrinter>(std::move(config), clock);
}

VirtualPrinter::VirtualPrinter(VirtualPrinterConfig config, platform::Clock* clock)
    : config_(std::move(config)),
      instance_(platform::virt::UsbInstance(config_.usbId, config_.serial, config_.portNumber)),
      clock_(clock),
      blocked_(clock),
      behaviour_(config_.behaviour),
      log_(config_.wireLogPath) {
    // The offline state lasts across processes: the state file merely existing means offline, and
    // its contents are never read.
    offline_ =
        !config_.offlineStatePath.empty() && ::access(config_.offlineStatePath.c_str(), F_OK) == 0;
}

// Called from Handle with mutex_ held. Going online deletes the file and going offline writes it
// atomically. A failed write is only reported on stderr; the in-memory offline_ keeps the new
// value anyway.
void VirtualPrinter::KeepOfflineState() {
    if (config_.offlineStatePath.empty())
        return;
    if (!offline_) {
        ::unlink(config_.offlineStatePath.c_str());
        return;
    }
    const int error = platform::WriteFileAtomically(config_.offlineStatePath, "offline\n");
    if (error != 0) {
        std::fprintf(stderr, "virtual printer: cannot keep its offline state in %s: %s\n",
                     config_.offlineStatePath.c_str(), platform::ErrorText(error).c_str());
    }
}

bool VirtualPrinter::Present() {
    std::lock_guard<std::mutex> lock(mutex_);
    return !vanished_;
}

// Only "PIPE00" (write) and "PIPE01" (read) exist, and other names give ENOENT. The vanish check
// is made under the lock, but the pipe is built after the lock is released, so a vanish in between
// shows up on the first read or write.
std::unique_ptr<platform::UsbPipe> VirtualPrinter::OpenPipe(const std::string& pipeName,
                                                            int* error) {
    const bool writes = pipeName == "PIPE00";
    if (!writes && pipeName != "PIPE01") {
        if (error)
            *error = ENOENT;
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (vanished_) {
            if (error)
                *error = ENODEV;
            return nullptr;
        }
    }
    if (error)
        *error = 0;
    return std::make_unique<PrinterPipe>(shared_from_this(), writes);
}

// Switching the vanish fault on does not remove the device here; it only wakes blocked readers,
// and HostRead then performs the vanish. Turning the fault off after a vanish starts a fresh
// session. offline_ is left untouched either way.
void VirtualPrinter::SetBehaviour(const PrinterBehaviour& behaviour) {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool wasVanishing = behaviour_.Has(kFaultVanish);
    behaviour_ = behaviour;
    if (vanished_ && !behaviour.Has(kFaultVanish)) {
        // Plugged in again: a fresh device session.
        vanished_ = false;
        registered_ = false;
        // A fresh parser keeps a partial packet received before the unplug from joining with the
        // new bytes.
        parser_ = NpaStreamParser{};
        output_.clear();
        log_.Note(clock_->NowMs(), config_.port + " is back");
    } else if (!wasVanishing && behaviour.Has(kFaultVanish)) {
        NotifyReaders();  // a pending read disappears with the device
    }
}

PrinterBehaviour VirtualPrinter::Behaviour() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return behaviour_;
}

void VirtualPrinter::SetResponder(std::shared_ptr<SettingsResponder> responder) {
    std::lock_guard<std::mutex> lock(mutex_);
    responder_ = std::move(responder);
}

bool VirtualPrinter::Offline() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return offline_;
}

bool VirtualPrinter::AlertRegistered() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return registered_;
}

bool VirtualPrinter::Vanished() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return vanished_;
}

std::vector<StreamItem> VirtualPrinter::WireRecord() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return record_;
}

// Keeps only parsed packets; junk items in the record are left out.
std::vector<Bytes> VirtualPrinter::ReceivedCommands() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Bytes> commands;
    for (const auto& item : record_) {
        if (item.kind == StreamItem::Kind::Packet)
            commands.push_back(item.bytes);
    }
    return commands;
}

std::vector<Bytes> VirtualPrinter::SentTransfers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_;
}

void VirtualPrinter::ClearRecords() {
    std::lock_guard<std::mutex> lock(mutex_);
    record_.clear();
    sent_.clear();
}

// Counts the unread bytes of every queued answer, including the rest of a partly read transfer.
size_t VirtualPrinter::PendingOutputBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (const auto& a : output_) {
        for (const auto& t : a.transfers)
            n += t.bytes.size() - t.pos;
    }
    return n;
}

// Counts only reads waiting on readable_; reads sleeping out latency or a follow-up gap are not
// included.
size_t VirtualPrinter::BlockedReads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return blockedReads_;
}

// Writing never triggers the vanish fault; only a read does. FlushJunk emits leftover non-packet
// bytes now instead of holding them. Every item gets the same timestamp, and each packet is
// handled before it is appended to the record.
int VirtualPrinter::HostWrite(const uint8_t* data, size_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (vanished_)
        return -ENODEV;
    std::vector<StreamItem> items;
    parser_.Feed(data, count, items);
    parser_.FlushJunk(items);
    const uint64_t now = clock_->NowMs();
    for (auto& item : items) {
        log_.Received(now, item);
        if (item.kind == StreamItem::Kind::Packet)
            Handle(item.bytes);
        AppendToRecord(record_, std::move(item));
    }
    return 0;
}

void VirtualPrinter::Handle(const Bytes& packet) {
    // The countdown runs before any other check, so packets that get no answer also count.
    // Example: with switchAfterPackets = 3, the third packet turns laterFaults on and is itself
    // handled with them.
    if (behaviour_.switchAfterPackets > 0 && --behaviour_.switchAfterPackets == 0) {
        behaviour_.faults |= behaviour_.laterFaults;
        behaviour_.laterFaults = kFaultNone;
    }
    if (behaviour_.Has(kFaultNoAnswer))
        return;  // a deaf printer: nothing happens
    const uint8_t flags = npa::Flags(packet);
    const uint8_t command = npa::Command(packet);
    const Bytes data = npa::Data(packet);
    const bool wantsReply = (flags & npa::kFlagResponseRequested) != 0;

    // The command-error fault refuses the packet without changing state, and sends a refusal only
    // when a reply was requested.
    if (behaviour_.Has(kFaultCommandError)) {
        // Refused before anything is carried out.
        if (wantsReply)
            QueueAnswer({npa::Packet(npa::kFlagsCommandError, command, {})});
        return;
    }

    Bytes reply;
    Bytes alert;
    // Sets alert registration from data[1] (any non-zero value registers) and echoes the request.
    if (command == npa::kCmdSettings && data.size() == 2 && data[0] == 0x03) {
        registered_ = data[1] != 0;
        reply = npa::Packet(npa::kReplyFlags, command, data);
    } else if (command == npa::kCmdSettings && data.size() == 4 && data[0] == 0xE7 &&
               data[1] == 0x0C) {
        // The reply echoes the requested value followed by 1 if it was taken, else 0. Example: an
        // online printer with the reject fault receives E7 0C 01 00, replies E7 0C 01 00, stays
        // online and raises no alert.
        const bool taken = !behaviour_.Has(kFaultRejectOffline);
        if (taken) {
            offline_ = data[2] != 0;
            KeepOfflineState();
        }
        const uint8_t state = offline_ ? 1 : 0;
        reply = npa::Packet(npa::kReplyFlags, command,
                            {0xE7, 0x0C, data[2], static_cast<uint8_t>(taken ? 1 : 0)});
        // The alert reports a change of state: a refused request changes nothing and raises
        // none (a stray alert would also be taken by the host as the answer to its next command).
        if (registered_ && taken)
            alert = npa::Packet(npa::kReplyFlags, npa::kCmdOfflineAlert, {0x03, 0x40, 0x00, state});
    } else if (command == npa::kCmdSettings && data == Bytes{0xEB, 0x00, 0x00, 0xB2}) {
        // Echoes the query and appends behaviour_.modelCode.
        reply = npa::Packet(npa::kReplyFlags, command,
                            {0xEB, 0x00, 0x00, 0xB2, static_cast<uint8_t>(behaviour_.modelCode)});
    } else if (command == npa::kCmdPreparatory && !data.empty() && data[0] == 0x04) {
        reply = npa::Packet(npa::kReplyFlags, command, data);
    } else {
        // The responder is asked even when no reply is wanted; its answer is then dropped below.
        // With no responder, or a nullopt answer, the reply is a command-error packet.
        std::optional<Bytes> answer;
        if (responder_) {
            CommandContext context;
            context.offline = offline_;
            context.wantsReply = wantsReply;
            answer = responder_->Answer(packet, context);
        }
        if (!answer) {
            reply = npa::Packet(npa::kFlagsCommandError, command, {});
        } else {
            reply = std::move(*answer);
        }
    }

    // Order within one answer: the ignored alert, then the rotating other alert, then the reply
    // parts. Fault alerts are only added to an answer that carries a reply.
    std::vector<Bytes> packets;
    if (wantsReply && !reply.empty()) {
        if (behaviour_.Has(kFaultAlertFF)) {
            packets.push_back(npa::Packet(npa::kReplyFlags, npa::kCmdIgnoredAlert, {0x00}));
        }
        if (behaviour_.Has(kFaultOtherAlert)) {
            packets.push_back(npa::Packet(npa::kReplyFlags, nextOtherAlert_, {0x00}));
            // Cycles from kFirstOtherAlert to kLastOtherAlert inclusive, then wraps around to the
            // first.
            nextOtherAlert_ = nextOtherAlert_ == npa::kLastOtherAlert
                                  ? npa::kFirstOtherAlert
                                  : static_cast<uint8_t>(nextOtherAlert_ + 1);
        }
        // Pads the data with zeros so the whole packet comes to kOversizeTotal (8300) bytes. The
        // padding happens before splitting, so a continuation limit then cuts the padded reply
        // into parts.
        if (behaviour_.Has(kFaultOversize) && reply.size() <= kOversizeTotal) {
            Bytes padded = npa::Data(reply);
            padded.resize(kOversizeTotal - npa::kHeaderSize, 0x00);
            reply = npa::Packet(npa::Flags(reply), npa::Command(reply), padded);
        }
        auto parts = SplitReply(reply);
        // With alertFirst set, the alert rides in the first answer and the reply follows as a
        // follow-up after the gap. Otherwise the reply goes first and the alert is the follow-up.
        if (!alert.empty() && behaviour_.alertFirst) {
            packets.push_back(alert);
            QueueAnswer(std::move(packets));
            QueueAnswer(std::move(parts), true);
            return;
        }
        packets.insert(packets.end(), parts.begin(), parts.end());
        if (!alert.empty()) {
            QueueAnswer(std::move(packets));
            QueueAnswer({alert}, true);
            return;
        }
    } else if (!alert.empty()) {
        // With no reply wanted, the alert goes out alone as an ordinary answer, without any gap.
        packets.push_back(alert);  // the state changed even though no reply was asked for
    }
    if (!packets.empty())
        QueueAnswer(std::move(packets));
}

// Example: with limit 100 and 250 data bytes, the reply becomes three packets of 100, 100 and 50
// bytes. The first two carry the continuation flag and the last keeps the original flags. A limit
// of 0, or data no larger than the limit, leaves the reply whole.
std::vector<Bytes> VirtualPrinter::SplitReply(const Bytes& reply) const {
    const size_t limit = behaviour_.continuationBytes;
    if (limit == 0 || reply.size() < npa::kHeaderSize || reply.size() - npa::kHeaderSize <= limit) {
        return {reply};
    }
    const uint8_t flags = npa::Flags(reply);
    const uint8_t command = npa::Command(reply);
    const Bytes data = npa::Data(reply);
    std::vector<Bytes> parts;
    for (size_t at = 0; at < data.size(); at += limit) {
        const size_t n = std::min(limit, data.size() - at);
        const bool last = at + n >= data.size();
        parts.push_back(
            npa::Packet(last ? flags : static_cast<uint8_t>(flags | npa::kFlagContinuation),
                        command, Bytes(data.begin() + at, data.begin() + at + n)));
    }
    return parts;
}

// One Answer per call, with each packet as its own transfer. The garbage fault prefixes junk only
// to the first transfer. sent_ records the bytes exactly as the host will read them, while the log
// time is the queue time, not the delivery time. The id lets HostRead recognise the same answer
// after it drops the lock.
void VirtualPrinter::QueueAnswer(std::vector<Bytes> packets, bool followUp) {
    Answer answer;
    answer.id = nextAnswerId_++;
    answer.followUp = followUp;
    answer.paced = behaviour_.latencyMs == 0;
    const uint64_t now = clock_->NowMs();
    for (size_t i = 0; i < packets.size(); ++i) {
        log_.Sent(now, packets[i]);
        Transfer t;
        if (i == 0 && behaviour_.Has(kFaultGarbage))
            t.bytes = kJunk;
        t.bytes.insert(t.bytes.end(), packets[i].begin(), packets[i].end());
        sent_.push_back(t.bytes);
        answer.transfers.push_back(std::move(t));
    }
    output_.push_back(std::move(answer));
    NotifyReaders();
}

// Called from HostRead with mutex_ held. Queued answers are dropped and every waiting reader is
// woken, so all of them return -ENODEV; the parser is reset only when SetBehaviour brings the
// printer back.
void VirtualPrinter::Vanish() {
    vanished_ = true;
    registered_ = false;
    output_.clear();
    log_.Note(clock_->NowMs(), config_.port + " vanished");
    NotifyReaders();
}

// Precondition: output_ is non-empty and its front answer is paced and not a follow-up (HostRead
// checks this). With the split fault, successive reads get at most 3, 1, 7, 2 ... bytes, and the
// index advances on every read. Without it, two queued 10-byte packets take two reads of 10 bytes
// even with a capacity of 64.
size_t VirtualPrinter::TakeBytes(uint8_t* buffer, size_t capacity) {
    Answer& answer = output_.front();
    size_t limit = capacity;
    if (behaviour_.Has(kFaultSplit)) {
        limit = std::min(limit, kSplitSizes[splitIndex_]);
        splitIndex_ = (splitIndex_ + 1) % (sizeof kSplitSizes / sizeof kSplitSizes[0]);
    }
    size_t n = 0;
    while (n < limit && !answer.transfers.empty()) {
        Transfer& t = answer.transfers.front();
        const size_t take = std::min(limit - n, t.bytes.size() - t.pos);
        std::copy_n(t.bytes.begin() + static_cast<std::ptrdiff_t>(t.pos), take, buffer + n);
        t.pos += take;
        n += take;
        if (t.pos == t.bytes.size()) {
            answer.transfers.pop_front();
            // Like the printer class driver, an ordinary read ends with its transfer; only the
            // split fault runs on into the next packet of the same answer.
            if (!behaviour_.Has(kFaultSplit))
                break;
        }
    }
    // Once an answer is used up it is removed, so the next answer's gap or latency applies from
    // the next read on.
    if (answer.transfers.empty())
        output_.pop_front();
    return n;
}

// The checks run in order: cancel, vanished, vanish fault, zero capacity (which returns 0 and
// consumes nothing), then queued output. After any wait the loop starts over, because the lock was
// dropped and the state may have changed.
long VirtualPrinter::HostRead(uint8_t* buffer, size_t capacity,
                              const std::atomic<bool>& cancelled) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (cancelled)
            return -ECANCELED;
        if (vanished_)
            return -ENODEV;
        if (behaviour_.Has(kFaultVanish)) {
            Vanish();
            return -ENODEV;
        }
        if (capacity == 0)
            return 0;
        if (!output_.empty()) {
            Answer& answer = output_.front();
            if (answer.followUp) {
                const uint64_t id = answer.id;
                clock_->WaitFor(lock, readable_, kFollowUpGapMs,
                                [&] { return cancelled.load() || vanished_; });
                // The flag is cleared only if the same answer is still at the front; a vanish or a
                // reset may have emptied the queue during the wait.
                if (!output_.empty() && output_.front().id == id)
                    output_.front().followUp = false;
                continue;
            }
            if (!answer.paced) {
                const uint64_t id = answer.id;
                uint32_t left = behaviour_.latencyMs;
                // The lock is dropped so writes and other calls go on while the latency passes.
                // Example: latency 50 sleeps 20, 20, then 10 ms. A cancel leaves left above 0, so
                // the answer stays unpaced and the next pass returns -ECANCELED.
                lock.unlock();
                while (left > 0 && !cancelled) {
                    const uint32_t step = std::min(left, kLatencyStepMs);
                    clock_->SleepMs(step);
                    left -= step;
                }
                lock.lock();
                if (left == 0 && !output_.empty() && output_.front().id == id) {
                    output_.front().paced = true;
                }
                continue;
            }
            return static_cast<long>(TakeBytes(buffer, capacity));
        }
        // This wait has no time limit and is woken only by NotifyReaders; a spurious wake-up
        // simply loops again. The value from BeginBlock is handed back to EndBlock.
        ++blockedReads_;
        const int share = blocked_.BeginBlock();
        readable_.wait(lock);
        blocked_.EndBlock(share);
        --blockedReads_;
    }
}

void VirtualPrinter::WakeReaders() {
    std::lock_guard<std::mutex> lock(mutex_);
    NotifyReaders();
}

// Callers must hold mutex_; WakeReaders is the entry point for callers that don't.
void VirtualPrinter::NotifyReaders() {
    blocked_.Wake();
    readable_.notify_all();
}

}  // namespace nalo::sim
