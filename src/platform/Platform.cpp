// Platform context selection.
#include "platform/Platform.h"

#include <cstdlib>
#include <stdexcept>

namespace nalo::platform {

namespace {
Platform& Slot() {
    static Platform current;
    return current;
}
}  // namespace

std::string DefaultStateDir() {
    const char* env = std::getenv("NALO_STATE_DIR");
    if (env && *env)
        return env;
    return "/var/lib/nalo";
}

Platform& Current() {
    Platform& p = Slot();
    if (!p.clock) {
        // Nothing is picked behind the program's back: a test that forgot its scope must not
        // talk to the real machine's state directory and spooler.
        throw std::logic_error(
            "the platform is used before one was installed (the program's main or the test "
            "installs one with a PlatformScope)");
    }
    return p;
}

PlatformScope::PlatformScope(const Platform& ctx) : previous_(Slot()) {
    Slot() = ctx;
}

PlatformScope::~PlatformScope() {
    Slot() = previous_;
}

}  // namespace nalo::platform
