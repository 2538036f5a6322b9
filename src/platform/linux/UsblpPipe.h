// The pipes of a printer behind the kernel's USB printer class driver. The driver lets one process
// hold /dev/usb/lpN open at a time (a second open gets EBUSY), so PIPE00 and PIPE01 of one device
// share a single read-write descriptor, counted here and closed with the last pipe.
#pragma once

#include <fcntl.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/UsbBus.h"

namespace nalo::platform::linuxbackend {

// How a device node is opened (open(2) by default; tests substitute failures such as EBUSY).
// Returns a descriptor or -1 with errno set.
using OpenDeviceFn = std::function<int(const char* path, int flags)>;

// The open device nodes of one bus, by device path. Thread contract: every member is safe to call
// from any thread; the table's mutex guards the node map and every open and close of a node, so a
// pipe closing and another opening never overlap (which would meet the driver's EBUSY).
class UsblpNodeTable : public std::enable_shared_from_this<UsblpNodeTable> {
  public:
    explicit UsblpNodeTable(OpenDeviceFn open);

    // Opens pipeName of the device node, sharing the node's descriptor with the other open pipe.
    // Nothing on failure with *error set (EINVAL for an unknown pipe name, otherwise the errno of
    // the node's open: EBUSY, ENODEV, ENOENT, EACCES...).
    std::unique_ptr<UsbPipe> Open(const std::string& devicePath, const std::string& pipeName,
                                  int* error);

    // Whether a pipe of this node is open now (the node then counts as openable: it is ours).
    bool IsOpen(const std::string& devicePath);

    // The flags every open of a device node uses: read-write, never blocking, no controlling tty.
    static constexpr int kOpenFlags = O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

    // How long a write may wait for the device to take its bytes before it fails with ETIMEDOUT.
    void SetWriteTimeoutMs(int ms) { writeTimeoutMs_ = ms; }
    int WriteTimeoutMs() const { return writeTimeoutMs_; }

    struct Node {
        int fd = -1;
        int users = 0;  // guarded by the table's mutex
    };
    // Called by a closing pipe: the node's descriptor is closed when its last user leaves.
    void Release(const std::string& devicePath);

  private:
    OpenDeviceFn open_;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Node>> nodes_;  // guarded by mutex_
    int writeTimeoutMs_ = 15000;
};

}  // namespace nalo::platform::linuxbackend
