// One process at a time talks to the printers of a machine: an exchange that another process
// interleaved with (offline, commands, online) would leave settings half-applied or a printer
// offline. The lock is an flock on "machine.lock" in the machine's state folder; the file names
// the holder so that a process that has to give up can say who has the machine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace nalo::platform {

class Clock;

class MachineLock {
  public:
    // How long a second process waits for the machine before it gives up, and how often it
    // looks again meanwhile.
    static constexpr uint32_t kDefaultWaitMs = 30000;
    static constexpr uint32_t kRetryMs = 100;

    // Takes the lock, waiting up to waitMs of clock time. Nothing when it stays busy (*holder then
    // names the process that has it) or cannot be taken at all (*error: the errno).
    static std::unique_ptr<MachineLock> Acquire(const std::string& folder, Clock& clock,
                                                uint32_t waitMs, std::string* holder, int* error);
    ~MachineLock();
    MachineLock(const MachineLock&) = delete;
    MachineLock& operator=(const MachineLock&) = delete;

    static std::string LockPath(const std::string& folder) { return folder + "/machine.lock"; }

  private:
    explicit MachineLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace nalo::platform
