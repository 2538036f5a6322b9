// Assembles the Linux backends into a platform context.
#include "platform/linux/LinuxPlatform.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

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

// The context holds plain pointers, so every object MakePlatform builds is kept here for the rest
// of the process (reachable, never freed while a context may still point at it).
template <typename T, typename... Args>
T* KeepForProcess(Args&&... args) {
    static std::mutex mutex;
    static std::vector<std::shared_ptr<void>> kept;
    auto object = std::make_shared<T>(std::forward<Args>(args)...);
    std::lock_guard<std::mutex> lock(mutex);
    kept.push_back(object);
    return object.get();
}

}  // namespace

std::string SysfsRoot() {
    return EnvOr("NALO_SYSFS_ROOT", "/sys");
}

std::string DevRoot() {
    return EnvOr("NALO_DEV_ROOT", "/dev");
}

Platform MakePlatform(const std::string& stateDir) {
    auto* clock = KeepForProcess<SteadyClock>();
    auto* registry = KeepForProcess<Registry>(stateDir + "/registry.reg");
    auto* spooler = KeepForProcess<CupsSpooler>();
    auto* usb = KeepForProcess<UsblpBus>(
        SysfsRoot(), DevRoot(),
        PortUriFn([spooler](const std::string& port) { return spooler->UsbPortUri(port); }));
    auto* files = KeepForProcess<LinuxFiles>(DevRoot());
    auto* system = KeepForProcess<PosixSystem>();
    auto* shell = KeepForProcess<XdgShell>();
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
