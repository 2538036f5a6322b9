// Pipes over a shared descriptor of a kernel USB printer node; reads and writes wait in poll()
// together with a cancel event, so no call waits on a dead printer without end.
#include "platform/linux/UsblpPipe.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace nalo::platform::linuxbackend {

namespace {

class UsblpPipe final : public UsbPipe {
  public:
    UsblpPipe(std::shared_ptr<UsblpNodeTable> table, std::string devicePath,
              std::shared_ptr<UsblpNodeTable::Node> node, int cancelFd)
        : table_(std::move(table)),
          devicePath_(std::move(devicePath)),
          node_(std::move(node)),
          cancelFd_(cancelFd) {}

    ~UsblpPipe() override {
        table_->Release(devicePath_);
        close(cancelFd_);
    }

    int Write(const uint8_t* data, size_t count, size_t* written) override {
        size_t done = 0;
        int result = 0;
        while (done < count) {
            if (cancelled_.load()) {
                result = ECANCELED;
                break;
            }
            const ssize_t n = write(node_->fd, data + done, count - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN) {
                result = errno == EIO ? ENODEV : errno;
                break;
            }
            // The device has not taken the last bytes yet: wait until it can, is cancelled, goes
            // away, or the write time-out passes.
            bool hungUp = false;
            const int ready = Wait(POLLOUT, table_->WriteTimeoutMs(), &hungUp);
            if (ready != 0 || hungUp) {
                result = ready != 0 ? ready : ENODEV;
                break;
            }
        }
        if (written)
            *written = done;
        return result;
    }

    long Read(uint8_t* buffer, size_t capacity) override {
        bool hungUp = false;
        for (;;) {
            if (cancelled_.load())
                return -ECANCELED;
            const ssize_t n = read(node_->fd, buffer, capacity);
            if (n > 0)
                return static_cast<long>(n);
            if (n < 0 && errno == EINTR)
                continue;
            // The kernel driver reports an unplugged printer as ENODEV; a pty whose other side
            // has gone reports EIO or end of file. All mean the device has gone away.
            if (n < 0 && errno == EIO)
                return -ENODEV;
            if (n < 0 && errno != EAGAIN)
                return -errno;
            if (n == 0)
                return HungUp() ? -ENODEV : 0;  // else an empty transfer
            if (hungUp)
                return -ENODEV;
            const int ready = Wait(POLLIN, -1, &hungUp);
            if (ready != 0)
                return -ready;
        }
    }

    void Cancel() override {
        cancelled_.store(true);
        const uint64_t one = 1;
        // The event counter cannot overflow from repeated Cancel calls in practice; a failed
        // write leaves the flag, which every call checks first.
        ssize_t ignored = write(cancelFd_, &one, sizeof one);
        (void)ignored;
    }

  private:
    // Waits for events on the device or the cancel event. 0 when the device is ready or hung up
    // (*hungUp then tells which), otherwise an errno-style code.
    int Wait(short events, int timeoutMs, bool* hungUp) {
        for (;;) {
            pollfd fds[2] = {{node_->fd, events, 0}, {cancelFd_, POLLIN, 0}};
            const int r = poll(fds, 2, timeoutMs);
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                return errno;
            if (r == 0)
                return ETIMEDOUT;
            if (fds[1].revents)
                return ECANCELED;
            if (fds[0].revents & POLLNVAL)
                return EBADF;
            if (fds[0].revents & (POLLHUP | POLLERR))
                *hungUp = true;
            return 0;
        }
    }

    bool HungUp() {
        pollfd fd = {node_->fd, POLLIN, 0};
        return poll(&fd, 1, 0) > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    }

    std::shared_ptr<UsblpNodeTable> table_;
    std::string devicePath_;
    std::shared_ptr<UsblpNodeTable::Node> node_;  // fd valid while this pipe lives
    int cancelFd_;
    std::atomic<bool> cancelled_{false};
};

}  // namespace

UsblpNodeTable::UsblpNodeTable(OpenDeviceFn open) : open_(std::move(open)) {
    if (!open_)
        open_ = [](const char* path, int flags) { return ::open(path, flags); };
}

std::unique_ptr<UsbPipe> UsblpNodeTable::Open(const std::string& devicePath,
                                              const std::string& pipeName, int* error) {
    if (pipeName != "PIPE00" && pipeName != "PIPE01") {
        if (error)
            *error = EINVAL;
        return nullptr;
    }
    const int cancelFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (cancelFd < 0) {
        if (error)
            *error = errno;
        return nullptr;
    }
    std::shared_ptr<Node> node;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = nodes_.find(devicePath);
        if (it == nodes_.end()) {
            const int fd = open_(devicePath.c_str(), kOpenFlags);
            if (fd < 0) {
                const int e = errno;
                close(cancelFd);
                if (error)
                    *error = e;
                return nullptr;
            }
            it = nodes_.emplace(devicePath, std::make_shared<Node>()).first;
            it->second->fd = fd;
        }
        ++it->second->users;
        node = it->second;
    }
    if (error)
        *error = 0;
    return std::make_unique<UsblpPipe>(shared_from_this(), devicePath, std::move(node), cancelFd);
}

bool UsblpNodeTable::IsOpen(const std::string& devicePath) {
    std::lock_guard<std::mutex> lock(mutex_);
    return nodes_.count(devicePath) != 0;
}

void UsblpNodeTable::Release(const std::string& devicePath) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = nodes_.find(devicePath);
    if (it == nodes_.end())
        return;
    if (--it->second->users == 0) {
        close(it->second->fd);
        it->second->fd = -1;
        nodes_.erase(it);
    }
}

}  // namespace nalo::platform::linuxbackend
