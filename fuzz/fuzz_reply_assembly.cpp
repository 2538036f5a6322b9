// libFuzzer target over the reply assembly. Input: one byte choosing the reply buffer's size,
// then reads, each a length byte (taken modulo 33, so 0 is an empty read) followed by that many
// bytes. Every read is first copied into a heap block of exactly its size, and the reply buffer
// has exactly its size, so a look past the end of either is caught by AddressSanitizer. Replies
// go on through the reader's sorting into the response slots, as on a running link.
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "link/ReplyAssembler.h"
#include "link/ResponseSlots.h"
#include "link/UsbReader.h"

namespace {

using nalo::link::ReplyAssembler;

class FuzzReads final : public nalo::link::PacketSource {
  public:
    FuzzReads(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    long ReadPkt(uint8_t* buffer, size_t capacity) override {
        if (at_ >= size_)
            return -ENODATA;
        size_t n = data_[at_++] % 33;
        if (n > size_ - at_)
            n = size_ - at_;
        if (n > capacity)
            n = capacity;
        std::unique_ptr<uint8_t[]> exact(new uint8_t[n ? n : 1]);
        std::memcpy(exact.get(), data_ + at_, n);
        at_ += n;
        std::memcpy(buffer, exact.get(), n);
        return static_cast<long>(n);
    }
    bool Exhausted() const { return at_ >= size_; }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

constexpr size_t kCapacities[] = {5, 64, 2048, ReplyAssembler::kCapacity};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    static ReplyAssembler* assembler = new ReplyAssembler();
    static nalo::link::ResponseSlots* slots = new nalo::link::ResponseSlots();
    assembler->Reset();
    slots->Reset();

    const size_t capacity = kCapacities[data[0] % 4];
    std::unique_ptr<uint8_t[]> reply(new uint8_t[capacity]);
    FuzzReads reads(data + 1, size - 1);
    std::array<uint8_t, nalo::link::kReplySlotSize> taken;

    // Every call either consumes input or empties the carried bytes, so this ends.
    while (!reads.Exhausted() || assembler->CarriedLength() > 0) {
        size_t carried = assembler->CarriedLength();
        size_t length = capacity;
        ReplyAssembler::Outcome outcome =
            assembler->UsbReadResponse(reads, reply.get(), &length, ReplyAssembler::kReadSize);
        if (length > capacity)
            std::abort();
        if (length > 0) {
            nalo::link::ReplyKind kind = nalo::link::ClassifyReply(reply.get(), length);
            if (kind == nalo::link::ReplyKind::Alert || kind == nalo::link::ReplyKind::Response) {
                slots->Store(reply.get(), outcome.overflowed ? SIZE_MAX : length);
                uint32_t takenLength = 0;
                int discarded = 0;
                if (slots->TakeLatest(taken, &takenLength, &discarded) ==
                        nalo::link::ResponseSlots::Taken::Item &&
                    takenLength > nalo::link::kReplySlotSize) {
                    std::abort();
                }
            }
        }
        if (reads.Exhausted() && assembler->CarriedLength() >= carried && length == 0)
            break;
    }
    return 0;
}
