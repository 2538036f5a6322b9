// The link's registry key: LoggingLevel and USBSendTimeout, and the key's creation.
#pragma once

#include <cstdint>

namespace nalo::platform {
class Registry;
}

namespace nalo::link {

constexpr const char* kLinkRegistryKey = "SOFTWARE\\CORVANE\\CORSLC";

struct LinkSettings {
    uint32_t loggingLevel = 0;
    uint32_t responseWaitMs = 12000;
};

// Reads the key, creating it (with LoggingLevel 0) when it is missing. Any failure leaves
// loggingLevel 0 and the reply wait at 12000 ms. registry may be null.
LinkSettings ReadLinkSettings(platform::Registry* registry);

}  // namespace nalo::link
