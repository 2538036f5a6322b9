// System facts of the virtual machine: a configurable OS family, the machine's folder as the
// documents folder, tick count and time of day from the machine's clock (so a fake clock makes
// them predictable).
#pragma once

#include <string>

#include "platform/Clock.h"
#include "platform/System.h"

namespace nalo::platform::virt {

class VirtualSystem final : public System {
  public:
    // osFamily: 0 unknown, 1 old family, 2 modern family.
    VirtualSystem(Clock* clock, int osFamily, std::string documentsFolder)
        : clock_(clock), family_(osFamily), documents_(std::move(documentsFolder)) {}

    int OsFamily() override { return family_; }
    // 4 for the old family, 5 for the modern one, 0 when unknown.
    int MajorVersion() override;
    // "HH:MM:SS": the clock's milliseconds read as time since midnight.
    std::string TimeOfDay() override;
    long TickCount() override { return static_cast<long>(clock_->NowMs()); }
    std::string DocumentsFolder() override { return documents_; }

  private:
    Clock* clock_;
    int family_;
    std::string documents_;
};

}  // namespace nalo::platform::virt
