// Response slots and the reply semaphore shared by the reader thread and the waiting command.
#include "link/ResponseSlots.h"

#include <cstring>

#include "platform/Clock.h"

namespace nalo::link {

// Store takes mutex_ only. A slot counts as filled when its length is anything but 0, and that
// includes the oversize marker. So a too-large item keeps its slot until a take empties it.
// stored_ is increased before it is assigned, so the first item gets order 1.
int ResponseSlots::Store(const uint8_t* data, size_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = 0; i < kSlotCount; ++i) {
        Slot& slot = slots_[i];
        if (slot.length != 0)
            continue;
        if (length > kReplySlotSize) {
            slot.length = kOversizeMarker;
        } else {
            std::memcpy(slot.data.data(), data, length);
            slot.length = static_cast<uint32_t>(length);
        }
        slot.order = ++stored_;
        return i;
    }
    return -1;
}

// Hold and Release are called only when the wanted state changes, so each Hold on a clock is
// matched by one Release. For example, Signal with one waiter holds the clock. The waking waiter
// sets claimed_, so the hold stays. A take then clears claimed_ and releases it.
void ResponseSlots::UpdateClockHold() {
    const bool hold = clock_ && (claimed_ || (semCount_ > 0 && waiters_ > 0));
    if (hold == clockHeld_)
        return;
    if (hold)
        clock_->Hold();
    else
        clock_->Release();
    clockHeld_ = hold;
}

// The count is set to 1 rather than raised. Two signals before a wait therefore wake one waiter,
// and the second item is found in the slots by that waiter's take. The notification is sent after
// semMutex_ is unlocked.
void ResponseSlots::Signal() {
    {
        std::lock_guard<std::mutex> lock(semMutex_);
        semCount_ = 1;
        UpdateClockHold();
    }
    semCv_.notify_one();
}

bool ResponseSlots::WaitSignal(platform::Clock& clock, uint32_t ms) {
    std::unique_lock<std::mutex> lock(semMutex_);
    // claimed_ is cleared and the hold updated while clock_ still names the old clock, so the
    // Release reaches the clock that was held.
    if (clock_ != &clock) {
        claimed_ = false;
        UpdateClockHold();  // lets go of a hold on another clock
        clock_ = &clock;
    }
    ++waiters_;
    UpdateClockHold();
    // The predicate is checked before any wait, so a signal sent before this call is seen at once.
    const bool got = clock.WaitFor(lock, semCv_, ms, [this] { return semCount_ > 0; });
    --waiters_;
    if (got) {
        semCount_ = 0;
        // The hold stays on until TakeLatest or TakeOldest clears claimed_.
        claimed_ = true;
    }
    UpdateClockHold();
    return got;
}

// The filled slot with the highest index wins, whatever its order. For example, with slots 0 and 2
// filled, out gets slot 2 and *discarded is 1. If that slot holds the oversize marker, the result
// is Oversize even when lower slots held items.
ResponseSlots::Taken ResponseSlots::TakeLatest(std::array<uint8_t, kReplySlotSize>& out,
                                               uint32_t* length, int* discarded) {
    std::lock_guard<std::mutex> lock(mutex_);
    Taken taken = Taken::Nothing;
    int found = 0;
    for (Slot& slot : slots_) {
        if (slot.length == 0)
            continue;
        ++found;
        if (slot.length == kOversizeMarker) {
            taken = Taken::Oversize;
            *length = 0;
        } else {
            taken = Taken::Item;
            std::memcpy(out.data(), slot.data.data(), slot.length);
            *length = slot.length;
        }
        slot.length = 0;
    }
    if (discarded)
        *discarded = found > 1 ? found - 1 : 0;
    if (taken != Taken::Nothing)
        ++deliveries_;
    // semMutex_ is taken while mutex_ is still held. No code here takes the two mutexes in the
    // opposite order.
    std::lock_guard<std::mutex> semLock(semMutex_);
    claimed_ = false;
    UpdateClockHold();
    return taken;
}

// Orders are unique because stored_ only grows, so there are no ties. claimed_ is cleared even
// when nothing is taken.
ResponseSlots::Taken ResponseSlots::TakeOldest(std::array<uint8_t, kReplySlotSize>& out,
                                               uint32_t* length) {
    std::lock_guard<std::mutex> lock(mutex_);
    Slot* oldest = nullptr;
    for (Slot& slot : slots_) {
        if (slot.length != 0 && (!oldest || slot.order < oldest->order))
            oldest = &slot;
    }
    Taken taken = Taken::Nothing;
    if (oldest) {
        if (oldest->length == kOversizeMarker) {
            taken = Taken::Oversize;
            *length = 0;
        } else {
            taken = Taken::Item;
            std::memcpy(out.data(), oldest->data.data(), oldest->length);
            *length = oldest->length;
        }
        oldest->length = 0;
        ++deliveries_;
    }
    std::lock_guard<std::mutex> semLock(semMutex_);
    claimed_ = false;
    UpdateClockHold();
    return taken;
}

// The semaphore count is left alone, so a pending signal can still wake a waiter that then takes
// Nothing.
void ResponseSlots::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Slot& slot : slots_)
        slot.length = 0;
}

void ResponseSlots::Reset() {
    Clear();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        deliveries_ = 0;
    }
    std::lock_guard<std::mutex> lock(semMutex_);
    // A pending release is dropped, so the next wait blocks until a new Signal.
    semCount_ = 0;
    claimed_ = false;
    UpdateClockHold();
}

uint64_t ResponseSlots::Deliveries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return deliveries_;
}

uint32_t ResponseSlots::SlotLength(int slot) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // An out-of-range slot reads as 0, the same as an empty slot.
    return slot >= 0 && slot < kSlotCount ? slots_[slot].length : 0;
}

}  // namespace nalo::link
