// Real and fake clocks.
#include "platform/Clock.h"

#include <time.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace nalo::platform {

// Seconds times 1000 plus nanoseconds divided by a million, so 5 s and 250,000,000 ns give 5250.
uint64_t SteadyClock::NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

void SteadyClock::SleepMs(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool SteadyClock::WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                          uint32_t ms, const std::function<bool()>& pred) {
    return cv.wait_for(lock, std::chrono::milliseconds(ms), pred);
}

int BlockedReaders::BeginBlock() {
    // Without a clock the share is 0, and EndBlock(0) then does nothing. The share is added to
    // idle_ so that a later Wake knows how many holds to take on this thread's behalf.
    const int share = clock_ ? clock_->Idle() : 0;
    idle_ += share;
    return share;
}

void BlockedReaders::EndBlock(int share) {
    if (share <= 0)
        return;
    // A waker already holds this share, so the thread only adopts it and the count of holds stays
    // the same across the hand-over. Otherwise the thread woke without a Wake and takes its own
    // hold back.
    if (handed_ >= share) {
        handed_ -= share;
        clock_->Adopt(share);
    } else {
        idle_ -= share;
        clock_->Resume(share);
    }
}

void BlockedReaders::Wake() {
    // For example, two readers that each gave up 1 leave idle_ at 2. Wake holds 2 and sets handed_
    // to 2, and each EndBlock(1) then adopts 1, so the time cannot move while they start running.
    if (idle_ <= 0)
        return;
    clock_->Hold(idle_);
    handed_ += idle_;
    idle_ = 0;
}

namespace {

// How often a waiter on the fake clock looks again (real time): only how soon it notices that it
// may move the time, never whether it times out.
constexpr std::chrono::milliseconds kFakePoll{1};

// The calling thread's share of the holds on the fake clock (one test clock at a time).
thread_local int tThreadShare = 0;

}  // namespace

void FakeClock::Hold(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    holds_ += count;
}

void FakeClock::Release(int count) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        holds_ -= count;
        // A count below zero means unbalanced calls, which would let the time move while work is
        // in flight, so the program stops instead.
        if (holds_ < 0) {
            std::fprintf(stderr, "FakeClock: more holds released than taken\n");
            std::abort();
        }
    }
    moved_.notify_all();
}

void FakeClock::HoldThread() {
    ++tThreadShare;
    Hold(1);
}

void FakeClock::ReleaseThread() {
    --tThreadShare;
    Release(1);
}

int FakeClock::Idle() {
    // The whole thread share is let go at once and returned, so Resume restores exactly the same
    // count.
    const int share = tThreadShare;
    tThreadShare = 0;
    if (share > 0)
        Release(share);
    return share;
}

void FakeClock::Resume(int share) {
    if (share <= 0)
        return;
    tThreadShare += share;
    Hold(share);
}

void FakeClock::Adopt(int share) {
    // Only the thread's own count changes: the global hold was already taken by the waking thread.
    tThreadShare += share;
}

int FakeClock::Holds() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return holds_;
}

uint64_t FakeClock::AddDeadline(uint64_t deadline) {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t ticket = nextTicket_++;
    deadlines_[ticket] = deadline;
    return ticket;
}

void FakeClock::RemoveDeadline(uint64_t ticket) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        deadlines_.erase(ticket);
    }
    moved_.notify_all();
}

// The time moves only when nothing holds the clock and no other registered deadline is strictly
// earlier. For example, with deadlines 1050 (B) and 1100 (A) and the time at 1000, A keeps getting
// false until B moves the time to 1050; then A may move it to 1100.
bool FakeClock::TryReach(uint64_t ticket, uint64_t deadline) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (now_.load() >= deadline)
            return true;
        if (holds_ > 0)
            return false;
        for (const auto& [other, otherDeadline] : deadlines_) {
            if (other != ticket && otherDeadline < deadline)
                return false;  // an earlier deadline is reached first
        }
        now_ = deadline;
    }
    moved_.notify_all();
    return true;
}

void FakeClock::SafetyNet(const char* what, uint32_t ms) const {
    std::fprintf(stderr,
                 "FakeClock: a %s of %u ms could not end within %u ms of real time; %d hold(s) "
                 "outstanding (something holds the clock for ever)\n",
                 what, ms, safetyNetMs_, Holds());
    std::abort();
}

void FakeClock::SleepMs(uint32_t ms) {
    slept_ += ms;
    // A zero sleep neither registers a deadline nor moves the time.
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    // The thread's own share is given up first, or its own hold would stop the time from ever
    // reaching its deadline.
    const int share = Idle();
    const uint64_t deadline = now_.load() + ms;
    const uint64_t ticket = AddDeadline(deadline);
    const auto start = std::chrono::steady_clock::now();
    while (!TryReach(ticket, deadline)) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            moved_.wait_for(lock, kFakePoll);
        }
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(safetyNetMs_))
            SafetyNet("sleep", ms);
    }
    // The deadline is removed before the share is taken back, so a later deadline is not blocked
    // by this finished one.
    RemoveDeadline(ticket);
    Resume(share);
}

bool FakeClock::WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                        uint32_t ms, const std::function<bool()>& pred) {
    // When pred already holds, no deadline is registered and no time passes; with ms 0 the result
    // is just pred().
    if (pred())
        return true;
    if (ms == 0)
        return false;
    const int share = Idle();
    const uint64_t deadline = now_.load() + ms;
    const uint64_t ticket = AddDeadline(deadline);
    const auto start = std::chrono::steady_clock::now();
    bool result = false;
    for (;;) {
        // Real-time polls of kFakePoll with the caller's lock, as in the Clock contract; TryReach
        // below runs with that lock still held.
        if (cv.wait_for(lock, kFakePoll, pred)) {
            result = true;
            break;
        }
        if (TryReach(ticket, deadline)) {
            // This counts as a time-out even when the final pred() call returns true.
            ++timedOut_;
            result = pred();
            break;
        }
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(safetyNetMs_))
            SafetyNet("timed wait", ms);
    }
    RemoveDeadline(ticket);
    Resume(share);
    return result;
}

}  // namespace nalo::platform
