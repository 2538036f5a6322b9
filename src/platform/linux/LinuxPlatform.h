// The Linux backends of the platform layer, assembled into the process's default context.
#pragma once

#include <string>

#include "platform/Platform.h"

namespace nalo::platform::linuxbackend {

// A context for the real machine: state directory DefaultStateDir(), log in it, CUPS spooler,
// the kernel's USB printer class driver, /dev/lpN parallel ports, xdg-open. The objects live for
// the whole process.
Platform DefaultPlatform();

// Same, with an explicit state directory.
Platform MakePlatform(const std::string& stateDir);

// Where the kernel's interfaces are looked for: $NALO_SYSFS_ROOT (else /sys) and $NALO_DEV_ROOT
// (else /dev), so the program can be pointed at a fake tree served by the virtual printer daemon.
std::string SysfsRoot();
std::string DevRoot();

}  // namespace nalo::platform::linuxbackend
