// Temporary folder and parallel-port delivery on Linux.
#include "platform/linux/LinuxFiles.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace nalo::platform::linuxbackend {

namespace {

long NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long>(ts.tv_sec * 1000L + ts.tv_nsec / 1000000L);
}

// Writes all bytes to a non-blocking descriptor, waiting at most until deadlineMs for the device.
// The parallel port driver has no poll support (it always reports ready), so a busy port is
// waited for in short pauses rather than by poll alone.
int WriteAll(int fd, const char* data, size_t count, long deadlineMs) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = write(fd, data + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return errno;
        const long left = deadlineMs - NowMs();
        if (left <= 0)
            return ETIMEDOUT;
        pollfd p = {fd, POLLOUT, 0};
        if (poll(&p, 1, static_cast<int>(std::min(left, 20L))) > 0) {
            if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
                return EIO;
            // Ready by the driver's word: pause briefly anyway, in case it cannot tell.
            poll(nullptr, 0, 5);
        }
    }
    return 0;
}

}  // namespace

std::string LinuxFiles::TempDirectory() {
    const char* env = std::getenv("TMPDIR");
    std::string dir = (env && *env) ? env : "/tmp";
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

int LinuxFiles::CopyToPort(const std::string& path, const std::string& portName) {
    if (portName.size() < 4 || portName.size() > 9 || portName.compare(0, 3, "LPT") != 0) {
        return EINVAL;
    }
    long number = 0;
    for (size_t i = 3; i < portName.size(); ++i) {
        if (portName[i] < '0' || portName[i] > '9')
            return EINVAL;
        number = number * 10 + (portName[i] - '0');
    }
    if (number < 1)
        return EINVAL;
    const std::string device = devRoot_ + "/lp" + std::to_string(number - 1);

    const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    // Non-blocking: a parallel port with an absent or jammed printer must not hold the program;
    // a FIFO without a reader fails at once with ENXIO.
    const int out = open(device.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (out < 0) {
        const int e = errno;
        close(in);
        return e;
    }
    const long deadline = NowMs() + copyTimeoutMs_;
    int result = 0;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result = errno;
            break;
        }
        if (n == 0)
            break;
        result = WriteAll(out, buffer, static_cast<size_t>(n), deadline);
        if (result != 0)
            break;
    }
    close(in);
    if (close(out) != 0 && result == 0 && errno != EINTR)
        result = errno;
    return result;
}

}  // namespace nalo::platform::linuxbackend
