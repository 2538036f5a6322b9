// Auto-reset event through which a bidi alert wakes a waiting exchange. Waits go through the
// platform clock so tests never sleep in real time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace nalo::exchange {

// Thread-safe: Set may be called from any thread while another waits.
class AlertEvent {
  public:
    // Signals the event; the next (or a current) Wait consumes it.
    void Set();
    // Clears the event without waiting.
    void Reset();
    // Waits up to ms milliseconds of the platform clock; true when signalled (and clears it).
    bool Wait(uint32_t ms);
    // Whether the event is signalled now (does not clear it).
    bool IsSet() const;

  private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool signalled_ = false;  // guarded by mutex_
};

}  // namespace nalo::exchange
