// Long pauses are reported in one-second steps and take exactly as long as asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/WaitProgress.h"

namespace nalo::platform {
namespace {

// One report: the milliseconds waited so far and whether this is the last report of the pause.
struct Seen {
    uint32_t elapsed;
    bool done;
    bool operator==(const Seen&) const = default;
};

// The reporter checks the label and the total on every call and records elapsed and done; TearDown
// removes it so that no test afterwards calls into a fixture that no longer exists.
class WaitProgress : public ::testing::Test {
  protected:
    void SetUp() override {
        SetWaitReporter(
            [this](const std::string& what, uint32_t elapsed, uint32_t total, bool done) {
                EXPECT_EQ(what, "waiting for the printer's buffers");
                EXPECT_EQ(total, expectedTotal);
                seen.push_back({elapsed, done});
            });
    }
    void TearDown() override { SetWaitReporter(nullptr); }

    FakeClock clock;
    uint32_t expectedTotal = 0;
    std::vector<Seen> seen;
};

TEST_F(WaitProgress, PausesOverASecondAreReportedStepByStepAndEndDone) {
    // The reporter compares each total it gets with this value.
    expectedTotal = 2500;
    SleepWithProgress(clock, 2500, "waiting for the printer's buffers");
    EXPECT_EQ(clock.SleptMs(), 2500u);
    // 2500 ms gives reports at 0, 1000 and 2000, then a done report at 2500: the last, partial
    // step is not rounded up to a whole second.
    EXPECT_EQ(seen, (std::vector<Seen>{{0, false}, {1000, false}, {2000, false}, {2500, true}}));
}

TEST_F(WaitProgress, ShortPausesAndPausesWithoutReporterPassQuietly) {
    // A pause of exactly 1000 ms is not reported; only longer pauses are.
    SleepWithProgress(clock, 1000, "waiting for the printer's buffers");
    EXPECT_TRUE(seen.empty());
    SetWaitReporter(nullptr);
    SleepWithProgress(clock, 5000, "waiting for the printer's buffers");
    // Without a reporter the 5000 ms pause still runs in full: 1000 + 5000 = 6000 slept in all.
    EXPECT_EQ(clock.SleptMs(), 6000u);
}

}  // namespace
}  // namespace nalo::platform
