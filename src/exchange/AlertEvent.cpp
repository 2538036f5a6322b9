// Auto-reset event over a mutex and a condition variable, timed by the platform clock.
#include "exchange/AlertEvent.h"

#include "platform/Platform.h"

namespace nalo::exchange {

void AlertEvent::Set() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        signalled_ = true;
    }
    cv_.notify_one();
}

void AlertEvent::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = false;
}

bool AlertEvent::Wait(uint32_t ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    bool got = signalled_ ||
               platform::Current().clock->WaitFor(lock, cv_, ms, [this] { return signalled_; });
    if (got)
        signalled_ = false;
    return got;
}

bool AlertEvent::IsSet() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return signalled_;
}

}  // namespace nalo::exchange
