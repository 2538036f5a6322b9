// Reply reassembly. Under AddressSanitizer the unused parts of every buffer are poisoned, so a
// look one byte past what a read delivered is reported even inside the fixed-size buffers.
#include "link/ReplyAssembler.h"

#include <algorithm>
#include <cstring>

#include "link/DiagnosticLog.h"
#include "link/NpaPackets.h"

#if defined(__SANITIZE_ADDRESS__)
#define NALO_LINK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NALO_LINK_ASAN 1
#endif
#endif

#ifdef NALO_LINK_ASAN
#include <sanitizer/asan_interface.h>
#define NALO_POISON(addr, size) ASAN_POISON_MEMORY_REGION(addr, size)
#define NALO_UNPOISON(addr, size) ASAN_UNPOISON_MEMORY_REGION(addr, size)
#else
#define NALO_POISON(addr, size) ((void)(addr), (void)(size))
#define NALO_UNPOISON(addr, size) ((void)(addr), (void)(size))
#endif

namespace nalo::link {

namespace {

// Marks [0, used) of a buffer usable and the rest off limits (no effect without ASan).
void Expose(std::vector<uint8_t>& buffer, size_t used) {
    NALO_UNPOISON(buffer.data(), used);
    NALO_POISON(buffer.data() + used, buffer.size() - used);
}

size_t PacketTotal(const uint8_t* packet) {
    return ((static_cast<size_t>(packet[1]) << 8) | packet[2]) + 3;
}

}  // namespace

ReplyAssembler::ReplyAssembler()
    : response_(kCapacity), chunkBuf_(kReadSize + sizeof prev_), second_(kCapacity) {
    Expose(response_, 0);
    Expose(chunkBuf_, 0);
    Expose(second_, 0);
}

ReplyAssembler::~ReplyAssembler() {
    // Hand the memory back to the allocator fully addressable.
    NALO_UNPOISON(response_.data(), response_.size());
    NALO_UNPOISON(chunkBuf_.data(), chunkBuf_.size());
    NALO_UNPOISON(second_.data(), second_.size());
}

void ReplyAssembler::Reset() {
    secondLen_ = 0;
    ExposeCarried();
}

void ReplyAssembler::EnsureChunkRoom(size_t bytes) {
    if (chunkBuf_.size() >= bytes)
        return;
    NALO_UNPOISON(chunkBuf_.data(), chunkBuf_.size());
    std::vector<uint8_t> bigger(bytes);
    std::memcpy(bigger.data(), chunkBuf_.data(), chunkBuf_.size());
    chunkBuf_.swap(bigger);
    ExposeChunk();
}

void ReplyAssembler::ExposeChunk() {
    NALO_POISON(chunkBuf_.data(), chunkPos_);
    NALO_UNPOISON(chunkBuf_.data() + chunkPos_, chunkLen_);
    NALO_POISON(chunkBuf_.data() + chunkPos_ + chunkLen_, chunkBuf_.size() - chunkPos_ - chunkLen_);
}

void ReplyAssembler::ExposeResponse() {
    Expose(response_, offset_);
}

void ReplyAssembler::ExposeCarried() {
    Expose(second_, secondLen_);
}

void ReplyAssembler::Consume(size_t bytes) {
    chunkPos_ += bytes;
    chunkLen_ -= bytes;
    ExposeChunk();
}

void ReplyAssembler::Append(const uint8_t* data, size_t count) {
    if (overflowed_ || count > kCapacity - offset_) {
        // The reply no longer fits: keep following its packets, but keep none of its data.
        overflowed_ = true;
        return;
    }
    NALO_UNPOISON(response_.data() + offset_, count);
    std::memcpy(response_.data() + offset_, data, count);
    offset_ += count;
}

void ReplyAssembler::AddToLengthField(size_t count) {
    uint16_t length = static_cast<uint16_t>((response_[1] << 8) | response_[2]);
    length = static_cast<uint16_t>(length + count);
    response_[1] = static_cast<uint8_t>(length >> 8);
    response_[2] = static_cast<uint8_t>(length & 0xFF);
}

void ReplyAssembler::SetReplyFlags(uint8_t flags) {
    response_[kNpaFlagsOffset] = flags;
}

uint8_t ReplyAssembler::ReplyFlags() const {
    return response_[kNpaFlagsOffset];
}

// A whole packet (total bytes, at least a header): the first one becomes the reply, a later one
// adds its data; the last one of a reply gives the reply its flags.
void ReplyAssembler::TakePacket(const uint8_t* packet, size_t total, bool last) {
    if (offset_ == 0) {
        Append(packet, total);
        return;
    }
    Append(packet + kNpaHeaderSize, total - kNpaHeaderSize);
    AddToLengthField(total - kNpaHeaderSize);
    if (last)
        SetReplyFlags(packet[kNpaFlagsOffset]);
}

void ReplyAssembler::Carry(const uint8_t* data, size_t count) {
    count = std::min(count, second_.size());
    NALO_UNPOISON(second_.data(), count);
    std::memmove(second_.data(), data, count);
    secondLen_ = count;
    ExposeCarried();
}

// Drops at least skipAtLeast bytes from the front of the chunk and then up to the next start
// byte. False when the chunk holds no further start byte.
bool ReplyAssembler::Resynchronise(size_t skipAtLeast) {
    const uint8_t* chunk = Chunk();
    size_t at = skipAtLeast;
    while (at < chunkLen_ && chunk[at] != kNpaStartByte)
        ++at;
    if (at >= chunkLen_)
        return false;
    Consume(at);
    followOnPkt_ = true;
    return true;
}

ReplyAssembler::Outcome ReplyAssembler::UsbReadResponse(PacketSource& source, uint8_t* reply,
                                                        size_t* replyLen, size_t readSize) {
    if (readSize == 0)
        readSize = kReadSize;
    offset_ = 0;
    overflowed_ = false;
    continuePending_ = truncatedPkt_ = followOnPkt_ = false;
    remaining_ = 0;
    prevLen_ = 0;
    chunkPos_ = chunkLen_ = 0;
    ExposeResponse();
    ExposeChunk();

    Outcome outcome;
    bool complete = false;
    do {
        // 1. The chunk: bytes carried over, the rest of the current chunk, or a new read.
        if (secondLen_ > 0) {
            EnsureChunkRoom(secondLen_ + sizeof prev_);
            chunkPos_ = 0;
            chunkLen_ = secondLen_;
            ExposeChunk();
            std::memcpy(chunkBuf_.data(), second_.data(), secondLen_);
            secondLen_ = 0;
            ExposeCarried();
        } else if (followOnPkt_ && prevLen_ == 0 && chunkLen_ > 0) {
            // The rest of the current chunk is examined as it stands.
        } else {
            EnsureChunkRoom(readSize + sizeof prev_);
            chunkPos_ = 0;
            chunkLen_ = readSize;
            ExposeChunk();
            long n = source.ReadPkt(chunkBuf_.data(), readSize);
            if (n < 0) {
                outcome.readFailed = true;
                offset_ = 0;
                chunkLen_ = 0;
                ExposeChunk();
                break;
            }
            chunkLen_ = std::min(static_cast<size_t>(n), readSize);
            ExposeChunk();
            if (chunkLen_ == 0) {
                LogMessage(kLogTrace, "UsbReadResponse(): ReadPkt() did not read anything\n");
                continue;
            }
        }

        const uint8_t* chunk = Chunk();
        if (chunk[0] == kNpaStartByte) {
            // 2. A packet starts here.
            if (chunkLen_ < kNpaHeaderSize) {
                std::memcpy(prev_, chunk, chunkLen_);
                prevLen_ = chunkLen_;
                Consume(chunkLen_);
                continue;
            }
            size_t total = PacketTotal(chunk);
            bool continued = (chunk[kNpaFlagsOffset] & kNpaFlagContinuation) != 0;
            if (total < kNpaHeaderSize) {
                // A length field too small for the flags and the command byte: not a packet.
                LogMessage(kLogTrace,
                           "UsbReadResponse(): packet length %u too small, looking for the "
                           "next A5\n",
                           static_cast<unsigned>(total - 3));
                if (!Resynchronise(1)) {
                    offset_ = 0;
                    complete = true;
                }
                continue;
            }
            if (chunkLen_ == total) {
                TakePacket(chunk, total, !continued);
                Consume(chunkLen_);
                if (!continued) {
                    complete = true;
                } else {
                    continuePending_ = true;
                    followOnPkt_ = false;
                }
            } else if (chunkLen_ < total) {
                truncatedPkt_ = true;
                remaining_ = total - chunkLen_;
                followOnPkt_ = false;
                continuePending_ = continued;
                if (offset_ == 0) {
                    Append(chunk, chunkLen_);
                } else {
                    Append(chunk + kNpaHeaderSize, chunkLen_ - kNpaHeaderSize);
                    AddToLengthField(total - kNpaHeaderSize);
                    if (!continued)
                        SetReplyFlags(chunk[kNpaFlagsOffset]);
                }
                Consume(chunkLen_);
            } else {
                TakePacket(chunk, total, !continued);
                if (!continued) {
                    Carry(chunk + total, chunkLen_ - total);
                    Consume(chunkLen_);
                    complete = true;
                } else {
                    continuePending_ = true;
                    Consume(total);
                    followOnPkt_ = true;
                }
            }
        } else if (truncatedPkt_) {
            // The rest of a packet that began in an earlier read.
            if (chunkLen_ <= remaining_) {
                Append(chunk, chunkLen_);
                remaining_ -= chunkLen_;
                if (remaining_ == 0)
                    truncatedPkt_ = false;
                followOnPkt_ = false;
                Consume(chunkLen_);
            } else {
                Append(chunk, remaining_);
                Consume(remaining_);
                remaining_ = 0;
                truncatedPkt_ = false;
                if ((ReplyFlags() & kNpaFlagContinuation) == 0) {
                    Carry(Chunk(), chunkLen_);
                    Consume(chunkLen_);
                    complete = true;
                } else if (Chunk()[0] != 0x00) {
                    followOnPkt_ = true;
                } else {
                    // Padding after the packet: the rest of this read is dropped.
                    Consume(chunkLen_);
                    followOnPkt_ = false;
                }
            }
        } else if (prevLen_ > 0) {
            // A short piece that began a packet, joined with what followed it.
            size_t joined = prevLen_ + chunkLen_;
            EnsureChunkRoom(joined);
            size_t from = chunkPos_;
            NALO_UNPOISON(chunkBuf_.data(), std::max(joined, from + chunkLen_));
            std::memmove(chunkBuf_.data() + prevLen_, chunkBuf_.data() + from, chunkLen_);
            std::memcpy(chunkBuf_.data(), prev_, prevLen_);
            chunkPos_ = 0;
            chunkLen_ = joined;
            ExposeChunk();
            prevLen_ = 0;
            followOnPkt_ = true;
        } else {
            // Out of step: no packet starts here; look for the next start byte.
            LogMessage(kLogTrace,
                       "Not A5, but NO prev truncatedPkt - GARBAGE - going to look for A5: "
                       "responseBuffer is:\n");
            LogDump(response_.data(), static_cast<uint16_t>(offset_));
            if (!Resynchronise(1)) {
                // No start byte in the whole chunk: what was assembled is discarded.
                offset_ = 0;
                Consume(chunkLen_);
                complete = true;
            }
        }
        ExposeResponse();
    } while (!complete && (continuePending_ || followOnPkt_ || truncatedPkt_ || prevLen_ > 0));

    ExposeResponse();
    outcome.overflowed = overflowed_;
    size_t capacity = replyLen ? *replyLen : 0;
    size_t handed = reply ? std::min(offset_, capacity) : 0;
    if (handed > 0)
        std::memcpy(reply, response_.data(), handed);
    if (replyLen)
        *replyLen = handed;
    outcome.length = handed;
    return outcome;
}

}  // namespace nalo::link
