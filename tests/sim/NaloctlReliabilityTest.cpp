// naloctl against a virtual machine under stress: unsolicited alerts on every reply, and several
// processes changing different settings of one printer at once.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sim/PrinterSettings.h"
#include "sim/PrinterSettingsCatalogue.h"

namespace fs = std::filesystem;
namespace sim = nalo::sim;

namespace {

const std::string kModel = std::string(NALO_SOURCE_DIR) + "/cfg/corvane_q380.ini";

// stderr is folded into the pipe with 2>&1, so naloctl's error messages land in CliRun::out next
// to its normal output.
std::string Command(const std::string& args) {
    return std::string(NALO_BIN_DIR) + "/naloctl " + args + " 2>&1";
}

struct CliRun {
    // Stays -1 when popen failed or when the child did not exit normally, for example when a
    // signal killed it.
    int status = -1;
    std::string out;
};

CliRun Finish(FILE* p) {
    CliRun r;
    // A null pipe from a failed popen yields status -1 and empty output rather than a crash.
    if (!p)
        return r;
    std::array<char, 512> buf{};
    size_t n;
    // The pipe is drained to end of file before pclose, so the child never stalls on a full pipe
    // while pclose waits for it.
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
    int st = pclose(p);
    // WEXITSTATUS is only meaningful after a normal exit, so a signal death is reported as -1.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

CliRun Naloctl(const std::string& args) {
    return Finish(popen(Command(args).c_str(), "r"));
}

class NaloctlReliability : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/nalo-rel-XXXXXX";
        root = mkdtemp(tmpl);
        dir = (root / "vm").string();
        CliRun r = Naloctl("virtual create " + dir);
        ASSERT_EQ(r.status, 0) << r.out;
        // A second, untouched machine keeps default values, so the concurrency test can show that
        // each change really took.
        ASSERT_EQ(Naloctl("virtual create " + (root / "fresh").string()).status, 0);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    sim::Bytes Stored(const std::string& name) const { return StoredIn(dir, name); }
    static sim::Bytes StoredIn(const std::string& machine, const std::string& name) {
        // A new reader is built from the USB001 state file on each call, so every check sees what
        // the latest naloctl run left on disk.
        sim::PrinterSettings state(sim::PrinterSettingsCatalogue::Load(kModel), {},
                                   sim::PrinterSettings::StatePath(machine, "USB001"));
        return state.Value(name);
    }
    fs::path root;
    std::string dir;
};

TEST_F(NaloctlReliability, ApplyWithUnsolicitedAlertsSucceedsEveryTime) {
    // From here on, every reply from USB001 comes with an unsolicited alert, and each apply below
    // must still succeed.
    ASSERT_EQ(Naloctl("virtual set " + dir + " USB001 --fault other-alert").status, 0);
    for (int run = 0; run < 4; ++run) {
        // Each run writes a different value (2, 3, 4, 5), so a run that silently changed nothing
        // would leave the previous value and fail the check.
        const std::string value = std::to_string(run + 2);
        CliRun r = Naloctl("apply USB001 QUALITY.TONERDARKNESS=" + value + " --virtual " + dir);
        EXPECT_EQ(r.status, 0) << r.out;
        // The stored value is one raw byte: run 0 applies "2" and expects the byte 0x02.
        EXPECT_EQ(Stored("QUALITY.TONERDARKNESS"), sim::Bytes{static_cast<uint8_t>(run + 2)});
    }
}

TEST_F(NaloctlReliability, ConcurrentAppliesOfDifferentSettingsAllSurvive) {
    const std::vector<std::string> changes = {"QUALITY.TONERDARKNESS=5", "PAPER.SOURCE=TRAY2",
                                              "SETUP.POWERSAVER=45", "PAPER.CUSTOM1NAME=MINE"};
    std::vector<FILE*> running;
    // All four processes are started before any is read, so they work on the same machine folder
    // at the same time.
    for (const std::string& change : changes)
        running.push_back(
            popen(Command("apply USB001 " + change + " --virtual " + dir).c_str(), "r"));
    // Results are collected in start order, so index i pairs each exit status with its change for
    // the failure message.
    for (size_t i = 0; i < running.size(); ++i) {
        CliRun r = Finish(running[i]);
        EXPECT_EQ(r.status, 0) << changes[i] << ": " << r.out;
    }
    // The same changes one after the other on a second machine give the same state.
    const std::string serial = (root / "serial").string();
    ASSERT_EQ(Naloctl("virtual create " + serial).status, 0);
    for (const std::string& change : changes)
        ASSERT_EQ(Naloctl("apply USB001 " + change + " --virtual " + serial).status, 0) << change;
    for (const char* name :
         {"QUALITY.TONERDARKNESS", "PAPER.SOURCE", "SETUP.POWERSAVER", "PAPER.CUSTOM1NAME"}) {
        EXPECT_EQ(Stored(name), StoredIn(serial, name)) << name;
        // Comparing with the fresh machine rules out both runs matching only because each setting
        // kept its default.
        EXPECT_NE(Stored(name), StoredIn(root / "fresh", name)) << name << " kept its default";
    }
}

TEST_F(NaloctlReliability, PrinterLeftOfflineByAKilledProcessIsBroughtOnlineByTheNextRun) {
    // What a process killed between "go offline" and "go online" leaves behind: its journal entry
    // and a printer that keeps its offline state.
    std::ofstream(dir + "/offline-printers") << "USB001\n";
    // This marker is the printer's remembered offline state; recovery must delete it.
    std::ofstream(dir + "/offline-USB001") << "offline\n";
    CliRun r = Naloctl("read USB001 --virtual " + dir);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("the printer on USB001 was still offline after an earlier operation; it "
                         "is online again"),
              std::string::npos)
        << r.out;
    // Recovery removes the marker and empties the journal, so the printer is no longer listed as
    // offline.
    EXPECT_FALSE(fs::exists(dir + "/offline-USB001"));
    std::ifstream journal(dir + "/offline-printers");
    std::string rest((std::istreambuf_iterator<char>(journal)), {});
    EXPECT_EQ(rest, "");
    // Said once: the next run finds nothing to do.
    r = Naloctl("read USB001 --virtual " + dir);
    // The journal is now empty, so a second run must not repeat the notice.
    EXPECT_EQ(r.out.find("still offline"), std::string::npos) << r.out;
}

TEST_F(NaloctlReliability, HalfWrittenFilesOfAKilledProcessAreRemovedAtTheNextStart) {
    // Left by a process that is gone: no pid above the kernel's limit is ever running.
    const std::string stale = dir + "/.registry.reg.999999999.nalo-tmp";
    std::ofstream(stale) << "half";
    EXPECT_EQ(Naloctl("read USB001 --virtual " + dir).status, 0);
    EXPECT_FALSE(fs::exists(stale));
}

}  // namespace
