// Parallel input: parse, carry out and report a delivered byte stream.
#include "sim/ParallelInput.h"

#include <cstdio>

namespace nalo::sim {

namespace {

// A state request is a 9-byte settings packet whose data is E7 0C followed by the state. State 1
// takes the port offline and state 0 brings it back online.
bool IsStateRequest(const Bytes& p, uint8_t state) {
    return p.size() == 9 && npa::Command(p) == npa::kCmdSettings && p[5] == 0xE7 && p[6] == 0x0C &&
           p[7] == state;
}

// Prefix for report errors, such as "offset 42: ".
std::string At(uint64_t offset) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "offset %llu: ", static_cast<unsigned long long>(offset));
    return buf;
}

}  // namespace

// clock must remain valid for every later Deliver, which reads the time from it.
ParallelInput::ParallelInput(std::string port, platform::Clock* clock, std::string wireLogPath)
    : port_(std::move(port)), clock_(clock), log_(std::move(wireLogPath)) {}

void ParallelInput::SetResponder(std::shared_ptr<SettingsResponder> responder) {
    std::lock_guard<std::mutex> lock(mutex_);
    responder_ = std::move(responder);
}

// Once set, the next accepted deliveries still succeed, and each one after that returns error.
// With accepted 2, the third delivery fails. An error of 0 turns refusal off again.
void ParallelInput::RefuseDeliveries(int error, unsigned accepted) {
    std::lock_guard<std::mutex> lock(mutex_);
    refusal_ = error;
    acceptedBeforeRefusal_ = accepted;
}

int ParallelInput::Deliver(const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (refusal_ != 0) {
        if (acceptedBeforeRefusal_ == 0)
            return refusal_;
        --acceptedBeforeRefusal_;
    }
    const uint64_t now = clock_->NowMs();
    // Records where this delivery begins in the continuous stream before its bytes are fed, so
    // Report can split items by delivery.
    deliveryOffsets_.push_back(parser_.Offset());
    char note[96];
    std::snprintf(note, sizeof note, "delivery of %zu bytes to %s", bytes.size(), port_.c_str());
    log_.Note(now, note);
    std::vector<StreamItem> items;
    parser_.Feed(bytes.data(), bytes.size(), items);
    // A delivery is a whole file: stray bytes at its end are reported with it.
    parser_.FlushJunk(items);
    for (auto& item : items) {
        log_.Received(now, item);
        // Only complete Packets are acted on; Start, Junk, BadLength and Truncated items are only
        // logged and recorded. State requests change offline_ here and are never passed to the
        // responder.
        if (item.kind == StreamItem::Kind::Packet) {
            const Bytes& p = item.bytes;
            if (IsStateRequest(p, 1)) {
                offline_ = true;
            } else if (IsStateRequest(p, 0)) {
                offline_ = false;
            } else if (responder_) {
                CommandContext context;
                context.offline = offline_;
                context.parallel = true;
                context.wantsReply = (npa::Flags(p) & npa::kFlagResponseRequested) != 0;
                (void)responder_->Answer(p, context);  // nobody can read an answer here
            }
        }
        // items_ spans all deliveries since the last Clear, so a packet can pair with a start
        // packet sent in an earlier delivery.
        AppendToRecord(items_, std::move(item));
    }
    return 0;
}

// A packet counts as properly preceded only if the item immediately before it is a start packet,
// so junk between the two is reported twice: once as junk and once as a packet without a start
// packet.
void ParallelInput::Describe(const std::vector<StreamItem>& items, const NpaStreamParser& parser,
                             ParallelReport& report) {
    report.items = items;
    const StreamItem* previous = nullptr;
    for (const auto& item : items) {
        switch (item.kind) {
            case StreamItem::Kind::Start:
                break;
            case StreamItem::Kind::Packet:
                report.commands.push_back(item.bytes);
                if (!previous || previous->kind != StreamItem::Kind::Start) {
                    report.errors.push_back(At(item.offset) +
                                            "packet without start packet before it");
                }
                break;
            case StreamItem::Kind::Junk:
                report.errors.push_back(At(item.offset) + std::to_string(item.bytes.size()) +
                                        (item.bytes.size() == 1 ? " byte" : " bytes") +
                                        " outside any packet");
                break;
            case StreamItem::Kind::BadLength:
                report.errors.push_back(At(item.offset) + "length field " +
                                        std::to_string(item.bytes[1] << 8 | item.bytes[2]) +
                                        " too small for a packet");
                break;
            case StreamItem::Kind::Truncated:
                report.errors.push_back(At(item.offset) + "packet incomplete");
                break;
        }
        previous = &item;
    }
    // The parser's unfinished packet is reported as incomplete. A 5-byte fragment whose length
    // field is 4 reads "5 of 7 bytes", and "?" appears when the length field itself has not
    // arrived.
    const Bytes& pending = parser.PendingPacket();
    if (!pending.empty()) {
        std::string of = "?";
        if (pending.size() >= 3)
            of = std::to_string((pending[1] << 8 | pending[2]) + 3);
        report.errors.push_back(At(parser.PendingOffset()) + "packet incomplete (" +
                                std::to_string(pending.size()) + " of " + of + " bytes)");
    }
    // Only the first and last commands are examined, whatever state requests come in between.
    if (!report.commands.empty()) {
        report.offlineFirst = IsStateRequest(report.commands.front(), 1);
        report.onlineLast = IsStateRequest(report.commands.back(), 0);
    }
}

// The report is built under the lock from everything received since the last Clear.
ParallelReport ParallelInput::Report() const {
    std::lock_guard<std::mutex> lock(mutex_);
    ParallelReport report;
    Describe(items_, parser_, report);
    report.deliveryOffsets = deliveryOffsets_;
    report.offline = offline_;
    return report;
}

bool ParallelInput::Offline() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return offline_;
}

// Only the stream and its record restart, with offsets from 0 again. offline_, the refusal
// settings and the responder are kept.
void ParallelInput::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    parser_ = NpaStreamParser{};
    items_.clear();
    deliveryOffsets_.clear();
}

// Treats the bytes as a single delivery at offset 0. The offline state is found by replaying the
// state requests in order, so the last one wins.
ParallelReport ParallelInput::Parse(const std::vector<uint8_t>& bytes) {
    NpaStreamParser parser;
    std::vector<StreamItem> items;
    parser.Feed(bytes.data(), bytes.size(), items);
    parser.FlushJunk(items);
    ParallelReport report;
    Describe(items, parser, report);
    report.deliveryOffsets = {0};
    for (const auto& c : report.commands) {
        if (IsStateRequest(c, 1))
            report.offline = true;
        if (IsStateRequest(c, 0))
            report.offline = false;
    }
    return report;
}

}  // namespace nalo::sim
