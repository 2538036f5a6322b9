// File services on Linux: the temporary folder, and parallel ports as the /dev/lpN device nodes.
#pragma once

#include <string>

#include "platform/Files.h"

namespace nalo::platform::linuxbackend {

class LinuxFiles final : public Files {
  public:
    // devRoot replaces "/dev" (a fake tree in tests).
    explicit LinuxFiles(std::string devRoot = "/dev") : devRoot_(std::move(devRoot)) {}

    // $TMPDIR when set, else /tmp.
    std::string TempDirectory() override;
    // LPTn is the device node <dev>/lp(n-1). The node must exist (nothing is created in the device
    // folder); bytes are appended, so a regular file standing in for the port collects every copy
    // in order as the printer would receive them. A printer that takes nothing for the copy
    // time-out fails the copy with ETIMEDOUT instead of holding the program. EINVAL for a name
    // that is not LPT followed by a number from 1.
    int CopyToPort(const std::string& path, const std::string& portName) override;
    // Linux has no DOS device names.
    void RemoveDosDevice(const std::string& name) override { (void)name; }

    void SetCopyTimeoutMs(int ms) { copyTimeoutMs_ = ms; }

  private:
    std::string devRoot_;
    int copyTimeoutMs_ = 30000;
};

}  // namespace nalo::platform::linuxbackend
