// Real and fake clocks.
#include "platform/Clock.h"

#include <time.h>
#include <chrono>
#include <thread>

namespace nalo::platform {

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

void FakeClock::SleepMs(uint32_t ms) {
    now_ += ms;
    slept_ += ms;
    std::this_thread::yield();
}

bool FakeClock::WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                        uint32_t ms, const std::function<bool()>& pred) {
    if (pred())
        return true;
    if (ms == 0)
        return false;
    if (cv.wait_for(lock, std::chrono::milliseconds(graceMs_), pred))
        return true;
    now_ += ms;
    ++timedOut_;
    return pred();
}

}  // namespace nalo::platform
