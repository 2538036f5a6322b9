// naloctl's printer commands run as a separate program on a virtual machine folder: output
// formats, exit statuses, state that persists from one run to the next, and wrong arguments that
// reach neither a printer nor a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "ExchangeTestSupport.h"

namespace nalo::exchange {
namespace {

struct RunResult {
    // -1 remains when the child did not exit normally, for example when it was killed by a signal.
    int status = -1;
    std::string out, err;
};

std::string Slurp(const std::string& path) {
    // A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class NaloctlTest : public ::testing::Test {
  protected:
    // Each test gets its own temporary folder with a virtual machine: one USB printer and one
    // parallel port, both on the Corvane model.
    void SetUp() override {
        char tmpl[] = "/tmp/nalo-cli-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        vmDir = dir + "/vm";
        // naloctl refuses a model file that fails the consistency check, so these runs use the
        // shipped one.
        model = testing::kCorvaneModel;
        sim::VirtualMachineDescription machine;
        sim::UsbPrinterDescription usb;
        usb.modelFile = testing::kCorvaneModel;
        machine.usb.push_back(usb);
        sim::ParallelPortDescription lpt;
        lpt.modelFile = testing::kCorvaneModel;
        machine.parallel.push_back(lpt);
        std::string error;
        ASSERT_TRUE(sim::CreateVirtualMachine(vmDir, machine, &error)) << error;
        // These runs use real time: short reply time-outs and reset delay keep them quick (a
        // printer's offline/online alert can leave the link waiting out one reply time-out).
        platform::Registry registry(vmDir + "/registry.reg");
        ASSERT_EQ(registry.CreateKey("SOFTWARE\\CORVANE\\CORSLC"), platform::RegStatus::Ok);
        ASSERT_EQ(registry.WriteDword("SOFTWARE\\CORVANE\\CORSLC", "USBSendTimeout", 1),
                  platform::RegStatus::Ok);
        const char* app = "Software\\Corvane\\Nalo Setup\\NALO80";
        ASSERT_EQ(registry.CreateKey(app), platform::RegStatus::Ok);
        ASSERT_EQ(registry.WriteDword(app, "ResetDelay", 10), platform::RegStatus::Ok);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Runs naloctl with args (the machine and model options appended unless bare) in cwd.
    RunResult Run(std::vector<std::string> args, bool bare = false,
                  const std::string& cwd = NALO_SOURCE_DIR) {
        if (!bare) {
            for (const char* a : {"--virtual", vmDir.c_str(), "--model", model.c_str()})
                args.push_back(a);
        }
        std::string outPath = dir + "/stdout", errPath = dir + "/stderr";
        std::string exe = NALO_BIN_DIR "/naloctl";
        pid_t pid = fork();
        // The child sends stdout and stderr to files, changes directory and execs naloctl. On any
        // failure it uses _exit(127), so the copy of the test process runs no exit handlers and
        // flushes no inherited buffers.
        if (pid == 0) {
            int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(cwd.c_str()))
                _exit(127);
            // Unsetting NALO_VIRTUAL_DIR makes --virtual the only way a run can name a machine.
            unsetenv("NALO_VIRTUAL_DIR");
            std::vector<char*> argv = {exe.data()};
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
        RunResult r;
        int status = 0;
        waitpid(pid, &status, 0);
        // An exit status is kept only for a normal exit; the output files are read after the child
        // is gone.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = Slurp(outPath);
        r.err = Slurp(errPath);
        return r;
    }

    // What the USB printer received over all runs so far (its wire log in the machine's folder).
    std::string WireLog() const { return Slurp(vmDir + "/wire-USB001.log"); }

    std::string dir, vmDir, model;
};

// Splits on newlines; a final newline does not add an empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Each Run is a new process, so the changes seen by the next read persist in the machine's folder,
// not in memory.
TEST_F(NaloctlTest, ReadApplyReadAcrossRuns) {
    RunResult read = Run({"read", "USB001"});
    ASSERT_EQ(read.status, 0) << read.err;
    auto lines = Lines(read.out);
    EXPECT_GT(lines.size(), testing::kReducedSettings.size());
    // The read lists settings as NAME=VALUE lines in sorted order.
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "PAPER.SOURCE=TRAY1"), lines.end());

    // Both '=' and ':' are accepted, and names are matched in any case.
    RunResult apply = Run({"apply", "USB001", "PAPER.SOURCE=TRAY2", "quality.tonerdarkness:3"});
    EXPECT_EQ(apply.status, 0) << apply.err;
    EXPECT_EQ(apply.out, "applied 2 settings to USB001\n");

    lines = Lines(Run({"read", "USB001"}).out);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "PAPER.SOURCE=TRAY2"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "QUALITY.TONERDARKNESS=3"), lines.end());

    RunResult defaults = Run({"defaults", "USB001"});
    EXPECT_EQ(defaults.status, 0);
    EXPECT_EQ(defaults.out, "sent the restore-factory-defaults command to USB001\n");
    lines = Lines(Run({"read", "USB001"}).out);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "PAPER.SOURCE=TRAY1"), lines.end());
}

TEST_F(NaloctlTest, ReadAsJson) {
    // The value holds a quote and a backslash and is stored in upper case. In the JSON both are
    // escaped, which gives "\"Q\\U\"".
    Run({"apply", "USB001", "PAPER.CUSTOM1NAME=\"Q\\u\""});
    RunResult r = Run({"read", "USB001", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("{\"result\":0,\"values\":{", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\"PAPER.SOURCE\":\"TRAY1\""), std::string::npos);
    EXPECT_NE(r.out.find("\"PAPER.CUSTOM1NAME\":\"\\\"Q\\\\U\\\"\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"choices\":{"), std::string::npos);
    EXPECT_NE(r.out.find("Setting(NumSettings=5;DefaultSetting=TRAY1;CurSetting=TRAY1;"),
              std::string::npos);
}

TEST_F(NaloctlTest, ResultsWithoutReadBackAndFailures) {
    // A read through the parallel port also succeeds, here with the non-us region.
    RunResult lpt = Run({"read", "LPT1", "--region", "non-us"});
    EXPECT_EQ(lpt.status, 0);
    EXPECT_FALSE(lpt.out.empty());
    // A port the machine does not have is refused before anything is opened.
    RunResult missing = Run({"read", "USB007", "--json"});
    // 64 is the status for every refused argument; stdout stays empty and stderr has a single
    // line.
    EXPECT_EQ(missing.status, 64);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(Lines(missing.err).size(), 1u) << missing.err;
    RunResult apply = Run({"apply", "USB007", "PAPER.SOURCE=TRAY2"});
    EXPECT_EQ(apply.status, 64);
    EXPECT_EQ(apply.out, "");
}

TEST_F(NaloctlTest, ProbeAndPorts) {
    RunResult probe = Run({"probe", "USB001", "LPT1"});
    EXPECT_EQ(probe.status, 0) << probe.err;
    // LPT1 comes first although USB001 was named first. The parallel printer is listed as
    // Unavailable.
    EXPECT_EQ(probe.out, "LPT1\tUnavailable\nUSB001\tCorvane Q380\n");
    RunResult ports = Run({"ports", "USB001"});
    EXPECT_EQ(ports.status, 0);
    EXPECT_EQ(ports.out, "Ports:USB,Parallel\n");
    RunResult none = Run({"probe", "USB009"});
    EXPECT_EQ(none.status, 64);
    EXPECT_EQ(none.out, "");
}

TEST_F(NaloctlTest, SaveWritesTheCommandFileAndOfflineFileBesideIt) {
    std::string sub = dir + "/out";
    std::filesystem::create_directories(sub);
    {
        // A stale settings.npa is written first, so replacing it needs --yes.
        std::ofstream stale(sub + "/settings.npa");
        stale << "left over from before";
    }
    // A relative name is taken relative to the working directory; the stale file is replaced
    // because --yes says so.
    RunResult r =
        Run({"save", "settings.npa", "PAPER.SOURCE=TRAY2", "USB.BUFFER=AUTO", "--yes"}, false, sub);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "wrote " + sub + "/settings.npa (1 setting) and " + sub +
                         "/offline.npa\nleft out (buffer settings are never written into a "
                         "command file): USB.BUFFER\n");
    auto file = testing::ReadFileBytes(sub + "/settings.npa");
    // The buffer setting is left out of a command file.
    EXPECT_EQ(file,
              testing::Concat({testing::kStartPacket,
                               testing::Hex("A5 000B 40 E0B2 03 0001 1101 0001 04"),
                               testing::kStartPacket, testing::Hex("A5 0006 40 E0 E7 0C 00 00")}));
    EXPECT_EQ(testing::ReadFileBytes(sub + "/offline.npa"),
              testing::Concat({testing::kStartPacket, testing::Hex("A5 0006 40 E0 E7 0C 01 00")}));
}

TEST_F(NaloctlTest, WrongArgumentsReachNeitherPrinterNorFile) {
    // Every case is refused with status 64 before any printer or file is touched: missing or
    // malformed settings, unknown names or values, a bad option or region, and a wrong number of
    // ports.
    const std::vector<std::vector<std::string>> cases = {
        {"apply", "USB001"},
        {"apply", "USB001", "NOSEPARATOR"},
        {"apply", "USB001", "=TRAY2"},
        {"apply", "USB001", "PAPER.SOURCE=NOSUCHTRAY"},
        {"apply", "USB001", "NO.SUCH.SETTING=1"},
        {"apply", "USB001", "QUALITY.TONERDARKNESS=dark"},
        {"apply", "USB001", "PAPER.SOURCE=TRAY2", "--bogus"},
        {"save", dir + "/bad.npa", "PAPER.SOURCE=NOSUCHTRAY"},
        {"save", dir + "/bad.npa"},
        {"read", "USB001", "--region", "mars"},
        {"read", "USB001", "USB002"},
        {"read"},
        {"probe"},
        {"ports", "USB001", "USB002"},
        {"defaults"},
    };
    for (const auto& c : cases) {
        RunResult r = Run(c);
        EXPECT_EQ(r.status, 64) << c[0] << " " << (c.size() > 1 ? c.back() : "");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("naloctl: ", 0), 0u) << r.err;
    }
    // No "recv" in the wire log means the printer received nothing in any of these runs. Neither
    // save case left a file behind.
    EXPECT_EQ(WireLog().find("recv"), std::string::npos) << WireLog();
    EXPECT_FALSE(std::filesystem::exists(dir + "/bad.npa"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/offline.npa"));

    // Not bare, so --virtual appears twice on the command line, and that is refused with 64.
    RunResult twice = Run({"read", "USB001", "--virtual", vmDir}, false);
    EXPECT_EQ(twice.status, 64);
    RunResult noMachine =
        Run({"read", "USB001", "--virtual", dir + "/none", "--model", model}, true);
    EXPECT_EQ(noMachine.status, 65);  // bad input data: the folder holds no machine
    EXPECT_EQ(Lines(noMachine.err).size(), 1u) << noMachine.err;
}

}  // namespace
}  // namespace nalo::exchange
