// File services of the virtual machine: its own temporary folder, parallel ports that hand what is
// copied to them to the machine's parallel inputs (and keep a copy on disk), and a record of the
// DOS device names removed.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Files.h"

namespace nalo::platform::virt {

class VirtualFiles final : public Files {
  public:
    // Receives the bytes of one copy to a parallel port ("LPT1"); returns 0 or an errno-style
    // code. Called on the copying thread.
    using ParallelSink = std::function<int(const std::string& port, const std::vector<uint8_t>&)>;

    // machineDir: the machine's folder. parallelPorts: the ports that exist ("LPT1", ...).
    VirtualFiles(std::string machineDir, std::vector<std::string> parallelPorts,
                 ParallelSink sink = nullptr);

    // <machineDir>/tmp, created when missing.
    std::string TempDirectory() override;
    // Reads path, appends its bytes to <machineDir>/delivery-LPTn.bin (every delivery of the
    // port, back to back, so a later process can inspect them) and hands them to the sink.
    // portName may carry a trailing ":" ("LPT1:") and any letter case. ENOENT for a port the
    // machine does not have or a file that cannot be read.
    int CopyToPort(const std::string& path, const std::string& portName) override;
    // Recorded in memory and appended as a line to <machineDir>/dos-devices.log.
    void RemoveDosDevice(const std::string& name) override;

    std::vector<std::string> RemovedDosDevices() const;

    // "LPT1:" / "lpt1" -> "LPT1".
    static std::string NormalisePort(const std::string& portName);
    // <machineDir>/delivery-<port>.bin
    static std::string DeliveryFile(const std::string& machineDir, const std::string& port);

  private:
    std::string dir_;
    std::vector<std::string> ports_;
    ParallelSink sink_;
    mutable std::mutex mutex_;  // guards removed_ and the files written
    std::vector<std::string> removed_;
};

}  // namespace nalo::platform::virt
