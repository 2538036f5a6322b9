// File services the link needs beyond plain POSIX files: the temporary folder and names, the
// copy of a collected file to a parallel port, and DOS device names (no Linux equivalent).
#pragma once

#include <string>

namespace nalo::platform {

class Files {
  public:
    virtual ~Files() = default;

    // The user's temporary folder, without a trailing separator.
    virtual std::string TempDirectory() = 0;

    // Copies the file at path to the parallel port portName ("LPT1"), overwriting, so the
    // bytes go to the printer. Returns 0 or an errno-style error code.
    virtual int CopyToPort(const std::string& path, const std::string& portName) = 0;

    // Removes a DOS device name (CORVANE_LPT1). Linux has no such names: the Linux backend only
    // reports success; the virtual backend records the call.
    virtual void RemoveDosDevice(const std::string& name) = 0;
};

}  // namespace nalo::platform
