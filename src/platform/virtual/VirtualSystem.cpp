// Virtual machine system facts.
#include "platform/virtual/VirtualSystem.h"

#include <cstdio>

namespace nalo::platform::virt {

int VirtualSystem::MajorVersion() {
    if (family_ == 1)
        return 4;
    if (family_ == 2)
        return 5;
    // Any family other than 1 or 2 gives 0.
    return 0;
}

std::string VirtualSystem::TimeOfDay() {
    // Seconds into the current day: NowMs 90061000 gives 90061 s, and 90061 % 86400 is 3661,
    // printed as "01:01:01".
    const unsigned long long s = (clock_->NowMs() / 1000) % 86400;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02llu:%02llu:%02llu", s / 3600, s / 60 % 60, s % 60);
    return buf;
}

}  // namespace nalo::platform::virt
