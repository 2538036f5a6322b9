// The three response slots through which the reader thread hands replies and alerts to the
// waiting command, and the semaphore (count 0..1) that announces a stored item.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "link/NpaPackets.h"

namespace nalo::platform {
class Clock;
}

namespace nalo::link {

class ResponseSlots {
  public:
    static constexpr int kSlotCount = 3;
    // Slot length standing for "a reply too large for a slot arrived": its bytes are not kept and
    // the waiter that takes it returns -7.
    static constexpr uint32_t kOversizeMarker = 0xFFFFFFFFu;

    // Reader thread: copies the item into the lowest-numbered empty slot (an item longer than a
    // slot leaves the oversize marker instead). Returns the slot number, or -1 when all three are
    // full and the item is dropped.
    int Store(const uint8_t* data, size_t length);

    // Reader thread: releases the semaphore; a release that finds no waiter wakes the next one.
    void Signal();

    // Waiter: waits at most ms of clock time for the semaphore. False on time-out. After a true
    // return the waiter calls TakeLatest: until then the clock is held, because the item it was
    // woken for is not taken yet.
    bool WaitSignal(platform::Clock& clock, uint32_t ms);

    enum class Taken { Nothing, Item, Oversize };
    // Waiter: empties every filled slot in order 0, 1, 2 and keeps the content of the highest;
    // *discarded counts the others.
    Taken TakeLatest(std::array<uint8_t, kReplySlotSize>& out, uint32_t* length, int* discarded);

    // Waiter: empties the filled slot that was stored first and copies its content; the other
    // slots keep theirs for the next take. Nothing when every slot is empty.
    Taken TakeOldest(std::array<uint8_t, kReplySlotSize>& out, uint32_t* length);

    // Empties the slots (a USB port closes).
    void Clear();
    // Empties the slots and sets the semaphore count to 0 (a fresh link).
    void Reset();

    uint32_t SlotLength(int slot) const;
    // How many items waiters have taken so far (for observers such as tests).
    uint64_t Deliveries() const;

  private:
    struct Slot {
        uint32_t length = 0;  // 0 empty, kOversizeMarker, or 1..kReplySlotSize
        uint64_t order = 0;   // when it was stored: a freed low slot may hold a newer item
        std::array<uint8_t, kReplySlotSize> data{};
    };

    mutable std::mutex mutex_;  // G_hResponseMutex: guards slots_
    std::array<Slot, kSlotCount> slots_;
    uint64_t deliveries_ = 0;  // guarded by mutex_
    uint64_t stored_ = 0;      // guarded by mutex_: items stored so far, the slots' order

    // Holds the waiter's clock while an announced item has a waiter and is not taken yet, so a
    // test clock cannot time the waiter out in between. semMutex_ held.
    void UpdateClockHold();

    std::mutex semMutex_;  // G_hSemResponse: guards the members below
    std::condition_variable semCv_;
    int semCount_ = 0;
    int waiters_ = 0;
    bool claimed_ = false;              // a waiter woke and has not taken the slots yet
    platform::Clock* clock_ = nullptr;  // the last waiter's clock
    bool clockHeld_ = false;
};

}  // namespace nalo::link
