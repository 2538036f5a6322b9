// Reading and creating the link's registry key.
#include "link/LinkRegistry.h"

#include <limits>

#include "platform/Registry.h"

namespace nalo::link {

LinkSettings ReadLinkSettings(platform::Registry* registry) {
    LinkSettings settings;
    if (!registry)
        return settings;
    using platform::RegStatus;
    if (registry->OpenKey(kLinkRegistryKey, platform::RegAccess::Full) == RegStatus::Ok) {
        uint32_t level = 0;
        if (registry->ReadDword(kLinkRegistryKey, "LoggingLevel", level) == RegStatus::Ok) {
            settings.loggingLevel = level;
        } else {
            registry->WriteDword(kLinkRegistryKey, "LoggingLevel", 0);
        }
        uint32_t seconds = 0;
        if (registry->ReadDword(kLinkRegistryKey, "USBSendTimeout", seconds) == RegStatus::Ok) {
            uint64_t ms = static_cast<uint64_t>(seconds) * 1000u;
            settings.responseWaitMs = ms > std::numeric_limits<uint32_t>::max()
                                          ? std::numeric_limits<uint32_t>::max()
                                          : static_cast<uint32_t>(ms);
        }
        return settings;
    }
    // The key is created with full access for the local users, the administrators and the
    // system account. The store has no per-key access lists: access follows the store file's
    // permissions, which Registry::kFileMode sets to read-write for its owner (the
    // administrator who ran the program) and read-only for everyone else - never
    // world-writable. So administrators and the system account keep full access, and the
    // users' full access becomes read access: letting every local user write the store
    // would let anyone change the program's settings.
    if (registry->CreateKey(kLinkRegistryKey) == RegStatus::Ok) {
        registry->WriteDword(kLinkRegistryKey, "LoggingLevel", 0);
    }
    return settings;
}

}  // namespace nalo::link
