// The machine's lock file: flock, a bounded wait on the injectable clock, and the holder's name.
#include "platform/MachineLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "platform/AtomicFile.h"
#include "platform/Clock.h"

namespace nalo::platform {

namespace {

// "pid 1234 (naloctl)": who has the machine, for the message of a process that waited in vain.
std::string DescribeThisProcess() {
    std::string name;
    std::ifstream comm("/proc/self/comm");
    std::getline(comm, name);
    std::string text = "pid " + std::to_string(::getpid());
    if (!name.empty())
        text += " (" + name + ")";
    return text;
}

std::string ReadHolder(int fd) {
    char buffer[256];
    ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0)
        return "another process";
    std::string text(buffer, static_cast<size_t>(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\0'))
        text.pop_back();
    return text.empty() ? "another process" : text;
}

}  // namespace

std::unique_ptr<MachineLock> MachineLock::Acquire(const std::string& folder, Clock& clock,
                                                  uint32_t waitMs, std::string* holder,
                                                  int* error) {
    if (error)
        *error = 0;
    int fd = ::open(LockPath(folder).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error)
            *error = errno;
        return nullptr;
    }
    const uint64_t deadline = clock.NowMs() + waitMs;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            break;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            if (error)
                *error = errno;
            ::close(fd);
            return nullptr;
        }
        if (clock.NowMs() >= deadline) {
            if (holder)
                *holder = ReadHolder(fd);
            ::close(fd);
            return nullptr;
        }
        clock.SleepMs(kRetryMs);
    }
    const std::string me = DescribeThisProcess() + "\n";
    if (::ftruncate(fd, 0) == 0)
        CheckedWrite(fd, me.data(), me.size());  // only a courtesy to whoever waits next
    return std::unique_ptr<MachineLock>(new MachineLock(fd));
}

MachineLock::~MachineLock() {
    ::close(fd_);  // lets go of the lock
}

}  // namespace nalo::platform
