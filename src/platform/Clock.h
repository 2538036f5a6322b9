// Injectable time source. Every wait of the link and the exchange goes through a Clock, so tests
// run the real algorithms (time-outs, retries, delivery pauses) without sleeping through seconds.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace nalo::platform {

class Clock {
  public:
    virtual ~Clock() = default;

    // Monotonic milliseconds.
    virtual uint64_t NowMs() = 0;

    // Pauses the calling thread for ms milliseconds of this clock's time.
    virtual void SleepMs(uint32_t ms) = 0;

    // Waits on cv (lock held by the caller) until pred() holds or ms milliseconds of this clock's
    // time have passed. Returns pred() at the end, like std::condition_variable::wait_for.
    virtual bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                         uint32_t ms, const std::function<bool()>& pred) = 0;

    // Work in flight: whoever is about to make some waiter's condition true (a reply on its way,
    // a thread that is handling received bytes) holds the clock until it is done. Real time
    // passes regardless; a test clock lets no time pass while anything holds it.
    virtual void Hold(int count = 1) { (void)count; }
    virtual void Release(int count = 1) { (void)count; }

    // The calling thread's share of the holds: a worker thread holds the clock for as long as it
    // runs, except while it waits on the clock or blocks in Idle(). Idle() returns the share it
    // gave up; Resume(share) takes it back.
    virtual void HoldThread() {}
    virtual void ReleaseThread() {}
    virtual int Idle() { return 0; }
    virtual void Resume(int share) { (void)share; }
    // Takes back a share that another thread held on the caller's behalf (see BlockedReaders).
    virtual void Adopt(int share) { (void)share; }
};

// Threads that block on a condition the clock cannot see (a read waiting for bytes from a
// printer). While one blocks it does not hold the clock; whoever gives it work holds the clock on
// its behalf until it runs again, so the time cannot move between the hand-over and the read.
// Every member is called with the blocking object's own mutex held; wait with a plain
// condition_variable::wait between BeginBlock and EndBlock (one wait each: a predicate loop
// inside the wait would block again while holding).
class BlockedReaders {
  public:
    explicit BlockedReaders(Clock* clock) : clock_(clock) {}
    // The blocking thread, before it waits: gives up its share (returned).
    int BeginBlock();
    // The blocking thread, once woken.
    void EndBlock(int share);
    // The thread that gives the blocked ones work, before it notifies them.
    void Wake();

  private:
    Clock* clock_;
    int idle_ = 0;    // shares given up by blocked threads
    int handed_ = 0;  // shares held by a waking thread for threads not yet running
};

// A thread's share of the clock for as long as the object lives (a worker thread's body).
class ClockThreadHold {
  public:
    explicit ClockThreadHold(Clock& clock) : clock_(clock) { clock_.HoldThread(); }
    ~ClockThreadHold() { clock_.ReleaseThread(); }
    ClockThreadHold(const ClockThreadHold&) = delete;
    ClockThreadHold& operator=(const ClockThreadHold&) = delete;

  private:
    Clock& clock_;
};

// Real time (CLOCK_MONOTONIC).
class SteadyClock final : public Clock {
  public:
    uint64_t NowMs() override;
    void SleepMs(uint32_t ms) override;
    bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint32_t ms,
                 const std::function<bool()>& pred) override;
};

// Test clock whose time moves only when nothing can happen without it: every sleep and every
// timed wait has a deadline, and the earliest deadline is reached only while nothing holds the
// clock (no reply in flight, no worker thread busy). So a reply that is coming is always waited
// for, and a time-out happens exactly when no answer can come, whatever the thread scheduling.
// A wait that cannot end after safetyNetMs of real time aborts the program with a message
// (something holds the clock for ever: a test bug, never a time-out). Sleeps are recorded so
// tests can assert on the pauses an algorithm took.
class FakeClock final : public Clock {
  public:
    explicit FakeClock(uint32_t safetyNetMs = 60000) : safetyNetMs_(safetyNetMs) {}

    uint64_t NowMs() override { return now_.load(); }
    void SleepMs(uint32_t ms) override;
    bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint32_t ms,
                 const std::function<bool()>& pred) override;

    void Hold(int count = 1) override;
    void Release(int count = 1) override;
    void HoldThread() override;
    void ReleaseThread() override;
    int Idle() override;
    void Resume(int share) override;
    void Adopt(int share) override;

    void Advance(uint64_t ms) { now_ += ms; }
    // Total of all SleepMs calls so far, and the number of WaitFor calls that timed out.
    uint64_t SleptMs() const { return slept_.load(); }
    uint64_t TimedOutWaits() const { return timedOut_.load(); }
    // Holds outstanding right now (for tests of the clock and of its users).
    int Holds() const;

  private:
    // Registers a deadline; returns its ticket.
    uint64_t AddDeadline(uint64_t deadline);
    void RemoveDeadline(uint64_t ticket);
    // Moves the time to the ticket's deadline when that is the earliest and nothing holds the
    // clock. True when the deadline has been reached.
    bool TryReach(uint64_t ticket, uint64_t deadline);
    [[noreturn]] void SafetyNet(const char* what, uint32_t ms) const;

    const uint32_t safetyNetMs_;
    std::atomic<uint64_t> now_{1000};
    std::atomic<uint64_t> slept_{0};
    std::atomic<uint64_t> timedOut_{0};

    mutable std::mutex mutex_;
    std::condition_variable moved_;           // the time moved or a hold was let go
    int holds_ = 0;                           // guarded by mutex_
    uint64_t nextTicket_ = 1;                 // guarded by mutex_
    std::map<uint64_t, uint64_t> deadlines_;  // ticket -> deadline; guarded by mutex_
};

}  // namespace nalo::platform
