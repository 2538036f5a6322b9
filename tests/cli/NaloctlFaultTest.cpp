// naloctl against a misbehaving printer: every fault switch of the virtual printer against every
// command that talks to it. Whatever the printer does, the exit status falls in the class the
// fault calls for, a success means the value really is on the printer, and the printer is
// online afterwards unless the program said it may not be.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/NaloctlFixture.h"

using namespace nalo::clitest;

namespace {

const std::string kKey = "USB001 - Corvane Q380";

// The exit statuses a fault allows: for commands that only read the printer, and for those
// that write to it.
struct FaultCase {
    const char* name;
    std::vector<std::string> switches;  // arguments of "virtual set"
    std::vector<int> reads, writes;
};

const std::vector<int> kDone = {0};
// Also a printer left out of the start-up's choice because it did not answer: its key is no
// wrong command line.
const std::vector<int> kSilent = {2};
const std::vector<int> kFailed = {1, 2};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class NaloctlFaults : public NaloctlProgram, public ::testing::WithParamInterface<FaultCase> {
  protected:
    void SetUp() override {
        NaloctlProgram::SetUp();
        // A send time-out of two seconds: a silent printer costs little, a slow one still answers.
        nalo::platform::Registry registry(vm + "/registry.reg");
        ASSERT_EQ(registry.WriteDword("SOFTWARE\\CORVANE\\CORSLC", "USBSendTimeout", 2),
                  nalo::platform::RegStatus::Ok);
    }
    bool PrinterOffline() const { return fs::exists(vm + "/offline-USB001"); }
    // The toner darkness the printer holds, read with every fault switched off.
    std::string StoredToner() {
        EXPECT_EQ(
            Naloctl({"virtual", "set", "VM", "USB001", "--no-fault", "--latency", "0"}).status, 0);
        CliResult read = Naloctl({"read", "USB001", "--virtual", "VM"});
        EXPECT_EQ(read.status, 0) << read.err;
        const std::string key = "QUALITY.TONERDARKNESS=";
        const size_t at = read.out.find(key);
        if (at == std::string::npos)
            return "";
        return read.out.substr(at + key.size(), read.out.find('\n', at) - at - key.size());
    }
};

TEST_P(NaloctlFaults, EveryPrinterCommandEndsInTheFaultsClass) {
    const FaultCase& fault = GetParam();
    std::vector<std::string> set = {"virtual", "set", "VM", "USB001", "--no-fault"};
    set.insert(set.end(), fault.switches.begin(), fault.switches.end());
    ASSERT_EQ(Naloctl(set).status, 0);

    struct Command {
        std::vector<std::string> args;
        const char* toner;  // the value a success stores on the printer; null: reads only
    };
    const std::vector<Command> commands = {
        {{"read", "USB001", "--virtual", "VM"}, nullptr},
        {{"apply", "USB001", "QUALITY.TONERDARKNESS=3", "--virtual", "VM"}, "3"},
        {{"probe", "USB001", "--virtual", "VM"}, nullptr},
        {{"show", "--virtual", "VM", "--printer", kKey}, nullptr},
        {{"set", "QUALITY.TONERDARKNESS=6", "--virtual", "VM", "--printer", kKey, "--yes"}, "6"},
        {{"save-from-printer", "a.npa", "--virtual", "VM", "--printer", kKey, "--yes"}, nullptr},
    };
    std::string expectedToner;  // the last value a command reported as stored
    for (const Command& c : commands) {
        CliResult r = Naloctl(c.args);
        const std::string what = std::string(fault.name) + ": " + c.args[0] + "\n" + r.out + r.err;
        const std::vector<int>& allowed = c.toner != nullptr ? fault.writes : fault.reads;
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), r.status), allowed.end())
            << "status " << r.status << ", " << what;
        if (r.status == 0 && c.toner != nullptr)
            expectedToner = c.toner;
        if (c.args[0] == "save-from-printer") {
            EXPECT_EQ(fs::exists(cwd / "a.npa"), r.status == 0) << what;
        }
        if (r.err.find("may still be offline") == std::string::npos) {
            EXPECT_FALSE(PrinterOffline()) << what;
        }
    }
    // What was reported as stored is on the printer; what failed left the old value.
    const std::string stored = StoredToner();
    if (expectedToner.empty()) {
        EXPECT_NE(stored, "3") << fault.name;
    } else {
        EXPECT_EQ(stored, expectedToner) << fault.name;
    }
    // The next run finds the printer online, whatever the faults left behind.
    EXPECT_FALSE(PrinterOffline()) << fault.name;
}

INSTANTIATE_TEST_SUITE_P(
    Switches, NaloctlFaults,
    ::testing::Values(FaultCase{"none", {}, kDone, kDone},
                      FaultCase{"latency", {"--latency", "300"}, kDone, kDone},
                      FaultCase{"alert_ff", {"--fault", "alert-ff"}, kDone, kDone},
                      FaultCase{"other_alert", {"--fault", "other-alert"}, kDone, kDone},
                      FaultCase{"garbage", {"--fault", "garbage"}, kDone, kDone},
                      FaultCase{"split", {"--fault", "split"}, kDone, kDone},
                      FaultCase{"alert_first", {"--alert-first"}, kDone, kDone},
                      FaultCase{
                          "garbage_split_alerts",
                          {"--fault", "garbage", "--fault", "split", "--fault", "other-alert"},
                          kDone,
                          kDone},
                      FaultCase{"no_answer", {"--fault", "no-answer"}, kSilent, kSilent},
                      FaultCase{"vanish", {"--fault", "vanish"}, kSilent, kSilent},
                      FaultCase{"slower_than_timeout", {"--latency", "3000"}, kSilent, kSilent},
                      FaultCase{"command_error", {"--fault", "command-error"}, kFailed, kFailed},
                      FaultCase{"oversize", {"--fault", "oversize"}, kFailed, kFailed},
                      // Reads work; a write cannot take the printer offline and fails.
                      FaultCase{"reject_offline", {"--fault", "reject-offline"}, kDone, {1, 2}}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
