// Platform context selection.
#include "platform/Platform.h"

#include <cstdlib>
#include <mutex>

#include "platform/linux/LinuxPlatform.h"

namespace nalo::platform {

namespace {
Platform& Slot() {
    static Platform current;
    return current;
}
std::once_flag defaultOnce;
}  // namespace

std::string DefaultStateDir() {
    const char* env = std::getenv("NALO_STATE_DIR");
    if (env && *env)
        return env;
    return "/var/lib/nalo";
}

Platform& Current() {
    std::call_once(defaultOnce, [] {
        Platform& p = Slot();
        if (!p.clock)
            p = linuxbackend::DefaultPlatform();
    });
    return Slot();
}

PlatformScope::PlatformScope(const Platform& ctx) : previous_(Current()) {
    Slot() = ctx;
}

PlatformScope::~PlatformScope() {
    Slot() = previous_;
}

}  // namespace nalo::platform
