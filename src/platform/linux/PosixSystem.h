// System facts on Linux: the modern family, CLOCK_MONOTONIC ticks, XDG documents folder.
#pragma once

#include "platform/System.h"

namespace nalo::platform::linuxbackend {

class PosixSystem final : public System {
  public:
    int OsFamily() override { return 2; }
    int MajorVersion() override { return 10; }
    std::string TimeOfDay() override;
    long TickCount() override;
    std::string DocumentsFolder() override;
};

}  // namespace nalo::platform::linuxbackend
