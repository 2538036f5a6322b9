// Pauses reported in one-second steps.
#include "platform/WaitProgress.h"

#include <algorithm>
#include <utility>

namespace nalo::platform {

namespace {
// Pauses of up to this length, 1000 ms included, are slept in one call and never reported.
constexpr uint32_t kReportedWaitMs = 1000;  // shorter pauses pass unnoticed
constexpr uint32_t kStepMs = 1000;

WaitReporter& Reporter() {
    // A function-local static is built on first use, so SetWaitReporter works even when called
    // during static initialisation.
    static WaitReporter reporter;
    return reporter;
}
}  // namespace

void SetWaitReporter(WaitReporter reporter) {
    Reporter() = std::move(reporter);
}

void SleepWithProgress(Clock& clock, uint32_t ms, const std::string& what) {
    const WaitReporter& report = Reporter();
    // With no reporter set, or a pause of at most a second, the reporter gets no call at all, not
    // even one with done set.
    if (!report || ms <= kReportedWaitMs) {
        clock.SleepMs(ms);
        return;
    }
    uint32_t elapsed = 0;
    report(what, 0, ms, false);
    // Example: 2500 ms reports 0, then sleeps 1000, 1000, 500 and reports 1000, 2000 and 2500, the
    // last with done set; the steps add up to exactly ms.
    while (elapsed < ms) {
        const uint32_t step = std::min(kStepMs, ms - elapsed);
        clock.SleepMs(step);
        elapsed += step;
        report(what, elapsed, ms, elapsed == ms);
    }
}

}  // namespace nalo::platform
