// Assembles the Linux backends into a platform context.
#include "platform/linux/LinuxPlatform.h"

#include <memory>

#include "platform/linux/PosixSystem.h"

namespace nalo::platform::linuxbackend {

Platform MakePlatform(const std::string& stateDir) {
    // The objects live for the rest of the process (the context only holds pointers).
    auto* clock = new SteadyClock();
    auto* registry = new Registry(stateDir + "/registry.reg");
    auto* system = new PosixSystem();
    auto* shell = new RecordingShell();
    Platform p;
    p.clock = clock;
    p.registry = registry;
    p.system = system;
    p.shell = shell;
    p.stateDir = stateDir;
    p.logPath = stateDir + "/CorSlc32.log";
    return p;
}

Platform DefaultPlatform() { return MakePlatform(DefaultStateDir()); }

}  // namespace nalo::platform::linuxbackend
