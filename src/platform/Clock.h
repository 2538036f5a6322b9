// Injectable time source. Every wait of the link and the exchange goes through a Clock, so tests
// run the real algorithms (time-outs, retries, delivery pauses) without sleeping through seconds.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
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
};

// Real time (CLOCK_MONOTONIC).
class SteadyClock final : public Clock {
  public:
    uint64_t NowMs() override;
    void SleepMs(uint32_t ms) override;
    bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint32_t ms,
                 const std::function<bool()>& pred) override;
};

// Test clock whose time moves only when someone waits. SleepMs advances the time at once. WaitFor
// gives other threads a short real-time grace (a condition wait, not a sleep) to make pred() true
// and, if they do not, advances the time by ms and reports the time-out. Sleeps are recorded so
// tests can assert on the pauses an algorithm took.
class FakeClock final : public Clock {
  public:
    explicit FakeClock(uint32_t graceMs = 250) : graceMs_(graceMs) {}

    uint64_t NowMs() override { return now_.load(); }
    void SleepMs(uint32_t ms) override;
    bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint32_t ms,
                 const std::function<bool()>& pred) override;

    void Advance(uint64_t ms) { now_ += ms; }
    // Total of all SleepMs calls so far, and the number of WaitFor calls that timed out.
    uint64_t SleptMs() const { return slept_.load(); }
    uint64_t TimedOutWaits() const { return timedOut_.load(); }

  private:
    uint32_t graceMs_;
    std::atomic<uint64_t> now_{1000};
    std::atomic<uint64_t> slept_{0};
    std::atomic<uint64_t> timedOut_{0};
};

}  // namespace nalo::platform
