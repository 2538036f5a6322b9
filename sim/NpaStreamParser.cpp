// Byte stream to NPA packets.
#include "sim/NpaStreamParser.h"

namespace nalo::sim {

// Only junk that starts exactly where the last junk item ends is merged. Junk at offset 10 with 3
// bytes absorbs junk at 13, but junk at 14 stays a separate item.
void AppendToRecord(std::vector<StreamItem>& record, StreamItem item) {
    if (item.kind == StreamItem::Kind::Junk && !record.empty() &&
        record.back().kind == StreamItem::Kind::Junk &&
        record.back().offset + record.back().bytes.size() == item.offset) {
        record.back().bytes.insert(record.back().bytes.end(), item.bytes.begin(), item.bytes.end());
        return;
    }
    record.push_back(std::move(item));
}

void NpaStreamParser::FlushJunk(std::vector<StreamItem>& out) {
    if (junk_.empty())
        return;
    // The clear after the move leaves junk_ in a known empty state for the next run of stray
    // bytes.
    out.push_back(StreamItem{StreamItem::Kind::Junk, junkOffset_, std::move(junk_)});
    junk_.clear();
}

void NpaStreamParser::Feed(const uint8_t* data, size_t count, std::vector<StreamItem>& out) {
    for (size_t i = 0; i < count; ++i, ++offset_) {
        const uint8_t b = data[i];
        // Between packets, any byte other than the start byte is junk. A start byte first flushes
        // pending junk, so items stay in stream order. Inside a packet a 0xA5 byte is ordinary
        // data.
        if (packet_.empty()) {
            if (b != npa::kStartByte) {
                if (junk_.empty())
                    junkOffset_ = offset_;
                junk_.push_back(b);
                continue;
            }
            FlushJunk(out);
            packetOffset_ = offset_;
        }
        packet_.push_back(b);
        if (packet_.size() < 3)
            continue;
        // The length field is big-endian and counts flags, command and data, so the whole packet
        // is length + 3 bytes. A length of 4 means 7 bytes.
        const size_t length = static_cast<size_t>(packet_[1] << 8 | packet_[2]);
        // A length below 2 cannot hold flags and command. The three header bytes are emitted as
        // BadLength, and scanning resumes with the next byte.
        if (length < 2) {
            out.push_back(
                StreamItem{StreamItem::Kind::BadLength, packetOffset_, std::move(packet_)});
            packet_.clear();
            continue;
        }
        if (packet_.size() < length + 3)
            continue;
        // Only an exact match of all 19 bytes counts as the start packet. Any other complete
        // packet is Packet.
        const auto kind =
            npa::IsStartPacket(packet_) ? StreamItem::Kind::Start : StreamItem::Kind::Packet;
        out.push_back(StreamItem{kind, packetOffset_, std::move(packet_)});
        packet_.clear();
    }
}

// Offsets are not reset here, so items of the next stream carry offsets that continue from this
// one.
void NpaStreamParser::Finish(std::vector<StreamItem>& out) {
    FlushJunk(out);
    if (!packet_.empty()) {
        out.push_back(StreamItem{StreamItem::Kind::Truncated, packetOffset_, std::move(packet_)});
        packet_.clear();
    }
}

}  // namespace nalo::sim
