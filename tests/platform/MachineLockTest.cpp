// The machine lock: a second holder waits on the clock for a bounded time and then learns who has
// the machine; the lock is free again once its holder lets go.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/Clock.h"
#include "platform/MachineLock.h"

namespace nalo::platform {
namespace {

TEST(MachineLock, SecondHolderWaitsBoundedThenNamesTheFirst) {
    char tmpl[] = "/tmp/nalo-lock-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    FakeClock clock;
    std::string holder;
    int error = 0;
    auto first = MachineLock::Acquire(dir, clock, 0, &holder, &error);
    ASSERT_TRUE(first);

    const uint64_t start = clock.NowMs();
    auto second = MachineLock::Acquire(dir, clock, 3000, &holder, &error);
    EXPECT_FALSE(second);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(clock.NowMs() - start, 3000u);  // waited the whole bound, then gave up
    EXPECT_EQ(holder.rfind("pid " + std::to_string(getpid()), 0), 0u) << holder;

    first.reset();
    second = MachineLock::Acquire(dir, clock, 0, &holder, &error);
    EXPECT_TRUE(second);

    EXPECT_FALSE(MachineLock::Acquire(dir + "/missing", clock, 0, &holder, &error));
    EXPECT_EQ(error, ENOENT);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace nalo::platform
