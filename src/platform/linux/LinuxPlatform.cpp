// Assembles the Linux backends into a platform context.
#include "platform/linux/LinuxPlatform.h"

#include <cstdlib>
#include <memory>

#include "platform/linux/CupsSpooler.h"
#include "platform/linux/LinuxFiles.h"
#include "platform/linux/PosixSystem.h"
#include "platform/linux/UsblpBus.h"
#include "platform/linux/XdgShell.h"

namespace nalo::platform::linuxbackend {

namespace {

std::string EnvOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : std::string(fallback);
}

}  // namespace

std::string SysfsRoot() {
    return EnvOr("NALO_SYSFS_ROOT", "/sys");
}

std::string DevRoot() {
    return EnvOr("NALO_DEV_ROOT", "/dev");
}

Platform MakePlatform(const std::string& stateDir) {
    // The objects live for the rest of the process (the context only holds pointers).
    auto* clock = new SteadyClock();
    auto* registry = new Registry(stateDir + "/registry.reg");
    auto* spooler = new CupsSpooler();
    auto* usb = new UsblpBus(SysfsRoot(), DevRoot(), [spooler](const std::string& port) {
        return spooler->UsbPortUri(port);
    });
    auto* files = new LinuxFiles(DevRoot());
    auto* system = new PosixSystem();
    auto* shell = new XdgShell();
    Platform p;
    p.clock = clock;
    p.registry = registry;
    p.usb = usb;
    p.files = files;
    p.system = system;
    p.spooler = spooler;
    p.shell = shell;
    p.stateDir = stateDir;
    p.logPath = stateDir + "/CorSlc32.log";
    return p;
}

Platform DefaultPlatform() {
    return MakePlatform(DefaultStateDir());
}

}  // namespace nalo::platform::linuxbackend
