// Splits a byte stream from the host (a USB write pipe, a parallel delivery) into NPA packets,
// whatever the pieces it arrives in, and keeps stray bytes apart so they can be reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/NpaWire.h"

namespace nalo::sim {

struct StreamItem {
    enum class Kind {
        Start,      // the 19-byte start packet
        Packet,     // any other complete packet
        Junk,       // bytes outside a packet (no 0xA5 where a packet should begin)
        BadLength,  // a header whose length field (below 2) leaves no room for flags and command
        Truncated,  // a packet the stream ended inside (only from Finish)
    };
    Kind kind = Kind::Packet;
    uint64_t offset = 0;  // of the first byte, counted from the start of the stream
    Bytes bytes;
};

// Appends item to record; stray bytes that continue the junk at its end (they came in another
// write or delivery) join it, so a record shows one run of junk as one item.
void AppendToRecord(std::vector<StreamItem>& record, StreamItem item);

// Not thread-safe: one owner feeds it.
class NpaStreamParser {
  public:
    // Appends the items completed by these bytes to out, in stream order. A packet cut between
    // two calls is completed by a later call.
    void Feed(const uint8_t* data, size_t count, std::vector<StreamItem>& out);
    // Ends the stream: pending stray bytes become Junk, a packet begun but not complete becomes
    // Truncated. The parser is then ready for a new stream that goes on counting offsets.
    void Finish(std::vector<StreamItem>& out);

    // Reports stray bytes collected so far as Junk now instead of when the next packet begins
    // (a USB printer calls it after each write so the record never lags behind).
    void FlushJunk(std::vector<StreamItem>& out);

    uint64_t Offset() const { return offset_; }
    // The unfinished packet held back for the next Feed (empty when none) and its offset.
    const Bytes& PendingPacket() const { return packet_; }
    uint64_t PendingOffset() const { return packetOffset_; }

  private:
    uint64_t offset_ = 0;  // bytes consumed so far
    Bytes packet_;         // packet being collected (starts with 0xA5)
    uint64_t packetOffset_ = 0;
    Bytes junk_;
    uint64_t junkOffset_ = 0;
};

}  // namespace nalo::sim
