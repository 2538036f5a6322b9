// Reassembly of one printer reply from the small reads of the USB read pipe: packets split over
// reads, several packets joined by the continuation bit, the start of the next reply carried
// over, and resynchronisation on the start byte after stray bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nalo::link {

// Where the assembler's reads come from: the reader's ReadPkt over the read pipe, or a script.
class PacketSource {
  public:
    virtual ~PacketSource() = default;
    // Reads up to capacity bytes into buffer. Returns the count (0: nothing arrived) or a
    // negative error code, after which the reply in progress is abandoned.
    virtual long ReadPkt(uint8_t* buffer, size_t capacity) = 0;
};

// Thread contract: one assembler belongs to one reader thread; it is not shared.
class ReplyAssembler {
  public:
    // Size of the assembly buffer and of the carried-over bytes; data beyond it is not kept.
    static constexpr size_t kCapacity = 100000;
    // Bytes asked for in every read.
    static constexpr size_t kReadSize = 32;

    struct Outcome {
        size_t length = 0;        // bytes handed over (0: no reply)
        bool overflowed = false;  // the reply's data ran past kCapacity; what was handed over
                                  // is only its beginning
        bool readFailed = false;  // a read failed; the reply in progress was abandoned
    };

    ReplyAssembler();
    ~ReplyAssembler();
    ReplyAssembler(const ReplyAssembler&) = delete;
    ReplyAssembler& operator=(const ReplyAssembler&) = delete;

    // Assembles one reply (UsbReadResponse). *replyLen: the capacity of reply on entry, the
    // number of bytes handed over on return (0 = nothing).
    Outcome UsbReadResponse(PacketSource& source, uint8_t* reply, size_t* replyLen,
                            size_t readSize = kReadSize);

    // Forgets the bytes carried over from the previous reply (a new reader starts empty).
    void Reset();

    // Bytes that followed the previous reply in its last read (secondLen).
    size_t CarriedLength() const { return secondLen_; }

  private:
    const uint8_t* Chunk() const { return chunkBuf_.data() + chunkPos_; }
    void EnsureChunkRoom(size_t bytes);
    void ExposeChunk();
    void ExposeResponse();
    void ExposeCarried();
    void Consume(size_t bytes);
    void Append(const uint8_t* data, size_t count);
    void AddToLengthField(size_t count);
    void SetReplyFlags(uint8_t flags);
    uint8_t ReplyFlags() const;
    void TakePacket(const uint8_t* packet, size_t total, bool last);
    void Carry(const uint8_t* data, size_t count);
    bool Resynchronise(size_t skipAtLeast);

    // Per reply.
    std::vector<uint8_t> response_;  // responseBuffer
    size_t offset_ = 0;
    bool overflowed_ = false;
    bool continuePending_ = false;
    bool truncatedPkt_ = false;
    bool followOnPkt_ = false;
    size_t remaining_ = 0;
    uint8_t prev_[8] = {};  // prevCurrPkt: a chunk starting with the start byte, shorter than 5
    size_t prevLen_ = 0;

    // The chunk being examined: chunkLen_ bytes from chunkPos_ in chunkBuf_.
    std::vector<uint8_t> chunkBuf_;
    size_t chunkPos_ = 0;
    size_t chunkLen_ = 0;

    // For the life of the reader: secondResBuf.
    std::vector<uint8_t> second_;
    size_t secondLen_ = 0;
};

}  // namespace nalo::link
