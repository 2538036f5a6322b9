// naloctl killed outright (SIGKILL: no handler runs) at the points where an interrupted run could
// do harm: with the printer taken offline, in the middle of sending settings, and while a file is
// being replaced. The next run must bring the printer back online and say so, and every file is
// either the old one or the new one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "cli/NaloctlFixture.h"

using namespace nalo::clitest;

namespace {

const std::string kKey = "USB001 - Corvane Q380";
const std::string kRecovered =
    "the printer on USB001 was still offline after an earlier operation; it is online again";

class NaloctlKill : public NaloctlProgram {
  protected:
    bool PrinterOffline() const { return fs::exists(vm + "/offline-USB001"); }

    // Waits until the running child reaches the point ready() sees (a file it leaves behind);
    // false when the child ended first or the point never came.
    bool WaitForPoint(pid_t pid, const std::function<bool()>& ready) {
        for (int i = 0; i < 20000; ++i) {
            if (ready())
                return true;
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                return false;
            usleep(1000);
        }
        return false;
    }

    // Kills the child with SIGKILL and reaps it.
    void Kill(pid_t pid) {
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }

    std::vector<std::string> TempFiles() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(cwd)) {
            const std::string name = e.path().filename().string();
            if (name.find(".nalo-tmp") != std::string::npos)
                names.push_back(name);
        }
        return names;
    }
};

// Killed while the printer is offline: right after it went offline, and after the first setting
// reached it. The next run of any printer command brings it back online and says so.
TEST_F(NaloctlKill, PrinterLeftOfflineIsBroughtBackByTheNextRun) {
    // Every answer takes a while, so the offline window spans many packets.
    ASSERT_EQ(Naloctl({"virtual", "set", "VM", "USB001", "--latency", "150"}).status, 0);
    const std::vector<std::string> items = {"QUALITY.TONERDARKNESS=3", "SETUP.ENERGYCONSERVE=OFF",
                                            "PAPER.CUSTOM1NAME=KILLED", "QUALITY.TONERDARKNESS=4",
                                            "SETUP.ENERGYCONSERVE=ON"};
    struct Point {
        const char* name;
        std::vector<std::string> command;
        std::function<bool()> reached;
        std::vector<std::string> nextRun;
    };
    std::vector<std::string> apply = {"apply", "USB001"};
    apply.insert(apply.end(), items.begin(), items.end());
    apply.insert(apply.end(), {"--virtual", "VM"});
    std::vector<std::string> set = {"set"};
    set.insert(set.end(), items.begin(), items.end());
    set.insert(set.end(), {"--virtual", "VM", "--printer", kKey, "--yes"});
    const auto offline = [this] { return PrinterOffline(); };
    const auto written = [this] {
        return PrinterOffline() && Wire().find(" 50 E0 B2 03 ") != std::string::npos;
    };
    const std::vector<Point> points = {
        {"apply, just offline", apply, offline, {"read", "USB001", "--virtual", "VM"}},
        {"apply, one item sent",
         apply,
         written,
         {"apply", "USB001", "QUALITY.TONERDARKNESS=5", "--virtual", "VM"}},
        {"set, just offline", set, offline, {"show", "--virtual", "VM", "--printer", kKey}},
        {"set, one item sent",
         set,
         written,
         {"save-from-printer", "after.npa", "--virtual", "VM", "--printer", kKey, "--yes"}},
    };
    for (const Point& p : points) {
        ASSERT_FALSE(PrinterOffline()) << p.name;
        const pid_t pid = Start(p.command);
        ASSERT_TRUE(WaitForPoint(pid, p.reached)) << p.name << "\n" << Finish(pid).err;
        Kill(pid);
        ASSERT_TRUE(PrinterOffline()) << p.name << ": the kill did not land in the window";

        CliResult next = Naloctl(p.nextRun);
        EXPECT_EQ(next.status, 0) << p.name << "\n" << next.out << next.err;
        EXPECT_NE(next.err.find(kRecovered), std::string::npos) << p.name << "\n" << next.err;
        EXPECT_FALSE(PrinterOffline()) << p.name;
        // Said once: the run after that has nothing to recover.
        CliResult again = Naloctl({"read", "USB001", "--virtual", "VM"});
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(again.err.find("still offline"), std::string::npos) << p.name << again.err;
    }
    ASSERT_EQ(Naloctl({"virtual", "set", "VM", "USB001", "--latency", "0"}).status, 0);
    CliResult read = Naloctl({"read", "USB001", "--virtual", "VM"});
    EXPECT_NE(read.out.find("QUALITY.TONERDARKNESS=5\n"), std::string::npos) << read.out;
}

// Killed while a command file replaces an older one: before the new file takes the old one's
// place the old one is there whole, after it the new one; a later run clears what the killed one
// left behind.
TEST_F(NaloctlKill, FileBeingReplacedIsOldOrNewNeverTorn) {
    struct Save {
        const char* name;
        std::vector<std::string> command;
    };
    const std::vector<Save> saves = {
        {"save", {"save", "s.npa", "QUALITY.TONERDARKNESS=7", "--virtual", "VM", "--yes"}},
        {"save-from-printer",
         {"save-from-printer", "s.npa", "--virtual", "VM", "--printer", kKey, "--yes"}},
    };
    for (const Save& s : saves) {
        ASSERT_EQ(Naloctl({"save", "s.npa", "SETUP.ENERGYCONSERVE=OFF", "--virtual", "VM", "--yes"})
                      .status,
                  0);
        const std::string old = Slurp(cwd / "s.npa");
        ASSERT_FALSE(old.empty());

        setenv("NALO_TEST_STOP_BEFORE_COMMIT", "s.npa", 1);
        const pid_t pid = Start(s.command);
        unsetenv("NALO_TEST_STOP_BEFORE_COMMIT");
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid) << s.name;
        ASSERT_TRUE(WIFSTOPPED(status)) << s.name << "\n" << Finish(pid).err;
        // The new file is complete beside the old one, which is still untouched.
        EXPECT_EQ(TempFiles().size(), 1u) << s.name;
        Kill(pid);
        EXPECT_EQ(Slurp(cwd / "s.npa"), old) << s.name;

        // The same command run to its end replaces the file and removes the dead one's leftover.
        CliResult done = Naloctl(s.command);
        EXPECT_EQ(done.status, 0) << s.name << "\n" << done.err;
        const std::string now = Slurp(cwd / "s.npa");
        EXPECT_NE(now, old) << s.name;
        EXPECT_TRUE(TempFiles().empty()) << s.name;
        CliResult decoded = Naloctl({"decode", "s.npa", "--virtual", "VM"});
        EXPECT_EQ(decoded.status, 0) << s.name << "\n" << decoded.out << decoded.err;
    }
}

}  // namespace
