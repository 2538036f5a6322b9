// naloctl virtual: create, set and show as a user runs them, wrong arguments refused with exit
// status 64 and nothing written.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "sim/VirtualMachine.h"

namespace fs = std::filesystem;
namespace sim = nalo::sim;

namespace {

struct CliRun {
    int status = -1;
    std::string out;  // stdout and stderr together
};

CliRun Naloctl(const std::string& args) {
    // stderr is merged into the pipe, so error messages can be matched in out.
    const std::string cmd = std::string(NALO_BIN_DIR) + "/naloctl " + args + " 2>&1";
    CliRun r;
    FILE* p = popen(cmd.c_str(), "r");
    // A failed popen leaves status -1 and empty output.
    if (!p)
        return r;
    std::array<char, 512> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
    int st = pclose(p);
    // A child killed by a signal is reported as -1, never as a real exit code.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

class NaloctlVirtual : public ::testing::Test {
  protected:
    void SetUp() override {
        // Every test runs the built binary, so its absence would otherwise show up as a confusing
        // failure in each test.
        ASSERT_TRUE(fs::exists(std::string(NALO_BIN_DIR) + "/naloctl"))
            << "build the naloctl target before the sim tests";
        char tmpl[] = "/tmp/nalo-cli-XXXXXX";
        root = mkdtemp(tmpl);
        // The vm folder is only named here, not created; the wrong-argument tests depend on it
        // still not existing afterwards.
        dir = (root / "vm").string();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
    std::string dir;
};

TEST_F(NaloctlVirtual, DefaultMachineHasOneMakerPrinterOnUsb001AndLpt1) {
    CliRun r = Naloctl("virtual create " + dir);
    ASSERT_EQ(r.status, 0) << r.out;
    std::string error;
    // machine.ini is read back directly, so the check does not depend on how naloctl prints the
    // machine.
    auto config = sim::MachineConfig::Load(dir + "/machine.ini", &error);
    ASSERT_TRUE(config) << error;
    ASSERT_EQ(config->usb.size(), 1u);
    EXPECT_EQ(config->usb[0].port, "USB001");
    EXPECT_EQ(config->usb[0].modelFile, std::string(NALO_SOURCE_DIR) + "/cfg/corvane_q380.ini");
    ASSERT_EQ(config->parallel.size(), 1u);
    EXPECT_EQ(config->parallel[0].port, "LPT1");
    // Fields in the spooler line are separated by tabs, and the driver name is quoted.
    EXPECT_NE(r.out.find("spooler\tCorvane Q380\tdriver \"Corvane Q380\"\tport USB001"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("port LPT1:"), std::string::npos) << r.out;
}

TEST_F(NaloctlVirtual, PrintersInOrderWithSerialsLatencyAndFaults) {
    // USB ports are numbered in the order of the --usb options; --latency and every --fault apply
    // to all USB printers.
    CliRun r = Naloctl("virtual create " + dir +
                       " --usb cfg/corvane_q380.ini:ABC123 --usb cfg/arvo_33xx.ini"
                       " --parallel LPT2 --latency 7 --fault split --fault garbage");
    ASSERT_EQ(r.status, 0) << r.out;
    std::string error;
    auto config = sim::MachineConfig::Load(dir + "/machine.ini", &error);
    ASSERT_TRUE(config) << error;
    ASSERT_EQ(config->usb.size(), 2u);
    EXPECT_EQ(config->usb[0].port, "USB001");
    EXPECT_EQ(config->usb[0].serial, "ABC123");
    EXPECT_EQ(config->usb[1].port, "USB002");
    EXPECT_EQ(config->usb[1].serial, "");
    for (const auto& u : config->usb) {
        EXPECT_EQ(u.behaviour.latencyMs, 7u);
        // Faults are bit flags, so two --fault options combine into one mask.
        EXPECT_EQ(u.behaviour.faults, sim::kFaultSplit | sim::kFaultGarbage);
    }
    ASSERT_EQ(config->parallel.size(), 1u);
    EXPECT_EQ(config->parallel[0].port, "LPT2");

    // --no-fault clears the faults before vanish is added, so split and garbage are gone; model
    // code F and reply first are the values left in place.
    r = Naloctl("virtual set " + dir + " USB002 --no-fault --fault vanish --latency 0");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "USB002\tlatency 0 ms, faults vanish, model code F, reply first\n");
    // Without --no-fault, oversize is added to garbage and split; latency keeps its 7 ms from
    // create.
    r = Naloctl("virtual set " + dir + " USB001 --fault oversize --alert-first --model-code 5");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out,
              "USB001\tlatency 7 ms, faults garbage,split,oversize, model code 5, alert first\n");
    r = Naloctl("virtual show " + dir);
    ASSERT_EQ(r.status, 0) << r.out;
    // show prints a USB printer without a serial as "(none)".
    EXPECT_NE(r.out.find("USB002\tserial (none)\tlatency 0 ms, faults vanish"), std::string::npos)
        << r.out;
}

struct WrongCase {
    const char* name;
    std::string args;  // after "virtual"; DIR stands for the machine folder
    std::string message;
};

class NaloctlWrongArguments : public NaloctlVirtual,
                              public ::testing::WithParamInterface<WrongCase> {};

TEST_P(NaloctlWrongArguments, Exit64AndWriteNothing) {
    std::string args = GetParam().args;
    // Each DIR placeholder is replaced with the test's machine folder.
    for (auto at = args.find("DIR"); at != std::string::npos; at = args.find("DIR")) {
        args.replace(at, 3, dir);
    }
    CliRun r = Naloctl("virtual " + args);
    // 64 is the sysexits usage error, used for every argument that is refused.
    EXPECT_EQ(r.status, 64) << r.out;
    // rfind at position 0 checks that the message is a prefix of the output, so the serial cases
    // only fix the start of the message.
    EXPECT_EQ(r.out.rfind("naloctl: " + GetParam().message, 0), 0u) << r.out;
    // A refused command must leave no machine folder behind, not even an empty one.
    EXPECT_FALSE(fs::exists(dir));
}

INSTANTIATE_TEST_SUITE_P(
    Cli, NaloctlWrongArguments,
    ::testing::Values(
        WrongCase{"NoSubcommand", "", "virtual: say create, set or show"},
        WrongCase{"NoFolder", "create", "virtual create: no folder given"},
        WrongCase{"UnknownFault", "create DIR --fault slow",
                  "virtual create: unknown fault 'slow'"},
        WrongCase{"LatencyNotANumber", "create DIR --latency 5ms",
                  "virtual create: --latency '5ms' is not a number of ms"},
        WrongCase{"MissingValue", "create DIR --usb", "virtual create: --usb needs a value"},
        WrongCase{"MissingModelFile", "create DIR --usb cfg/none.ini",
                  "virtual create: model file cfg/none.ini cannot be read"},
        WrongCase{"BadSerial", "create DIR --usb 'cfg/corvane_q380.ini:A B'",
                  "virtual create: serial number 'A B'"},
        WrongCase{"SerialTooLong", "create DIR --usb cfg/corvane_q380.ini:" + std::string(127, 'S'),
                  "virtual create: serial number 'SSSS"},
        WrongCase{"BadParallelPort", "create DIR --parallel LPT0",
                  "virtual create: 'LPT0' is not a parallel port"},
        WrongCase{"UnknownOption", "create DIR --colour",
                  "virtual create: unknown argument '--colour'"},
        WrongCase{"SetWithoutMachine", "set DIR USB001 --latency 3", "virtual set: "}),
    [](const ::testing::TestParamInfo<WrongCase>& info) { return std::string(info.param.name); });

// Each refusal below uses the usage exit status 64, not the bad-input status 65.
TEST_F(NaloctlVirtual, SetRefusesParallelPortsUnknownPortsAndEmptyChanges) {
    ASSERT_EQ(Naloctl("virtual create " + dir).status, 0);
    const CliRun parallel = Naloctl("virtual set " + dir + " LPT1 --latency 3");
    EXPECT_EQ(parallel.status, 64);
    // LPT1 exists on the default machine but cannot take USB behaviour changes.
    EXPECT_NE(parallel.out.find("LPT1 is a parallel port"), std::string::npos) << parallel.out;
    // USB002 is not on the default machine, which has only USB001.
    EXPECT_EQ(Naloctl("virtual set " + dir + " USB002 --latency 3").status, 64);
    // A set command without any change is refused.
    EXPECT_EQ(Naloctl("virtual set " + dir + " USB001").status, 64);
    // The two reply-order options contradict each other.
    EXPECT_EQ(Naloctl("virtual set " + dir + " USB001 --alert-first --reply-first").status, 64);
    EXPECT_EQ(Naloctl("virtual create " + dir).status, 64);  // already a machine there
}

TEST_F(NaloctlVirtual, CreateRefusesAFolderThatHoldsOtherFiles) {
    fs::create_directories(dir);
    { std::ofstream(dir + "/notes.txt") << "mine"; }
    const CliRun r = Naloctl("virtual create " + dir);
    EXPECT_EQ(r.status, 64) << r.out;
    EXPECT_NE(r.out.find("is not empty"), std::string::npos) << r.out;
    // The refusal happens before any machine file is written.
    EXPECT_FALSE(fs::exists(dir + "/machine.ini"));
}

TEST_F(NaloctlVirtual, HelpNamesEveryFault) {
    CliRun r = Naloctl("virtual --help");
    ASSERT_EQ(r.status, 0);
    // Each name must appear indented four spaces and followed by a space, so a name is not counted
    // as found inside a longer one.
    for (const auto& f : sim::FaultTable()) {
        EXPECT_NE(r.out.find(std::string("    ") + f.name + " "), std::string::npos) << f.name;
    }
}

// A machine.ini cut short must not read as a machine without printers: every command that opens the
// machine refuses it as bad input and names the file.
TEST_F(NaloctlVirtual, EmptyOrTruncatedMachineFileIsRefusedAsBadInput) {
    ASSERT_EQ(Naloctl("virtual create " + dir).status, 0);
    const std::string file = dir + "/machine.ini";
    std::string whole;
    {
        std::ifstream in(file);
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    struct Cut {
        const char* name;
        std::string before;  // the file is cut just before this text ("" empties it)
        std::string why;
    };
    const Cut cuts[] = {
        {"Empty", "", "has no [Machine] section"},
        {"BeforePortLists", "UsbPrinters=", "[Machine] has no UsbPrinters line"},
        {"BeforeParallelList", "ParallelPorts=", "[Machine] has no ParallelPorts line"},
        {"BeforeUsbSection", "[USB001]", "[USB001] with its ModelFile line is missing"},
        {"BeforeParallelSection", "[LPT1]", "[LPT1] with its ModelFile line is missing"},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.name);
        // An empty marker cuts at 0 and so empties the file; otherwise the file is cut just before
        // the marker.
        const size_t at = cut.before.empty() ? 0 : whole.find(cut.before);
        ASSERT_NE(at, std::string::npos);
        { std::ofstream(file, std::ios::trunc) << whole.substr(0, at); }
        for (const std::string& command :
             {"virtual show " + dir, "printers --virtual " + dir, "ports LPT1 --virtual " + dir}) {
            const CliRun r = Naloctl(command);
            // 65 is the sysexits data error, which keeps a damaged machine file apart from bad
            // arguments (64).
            EXPECT_EQ(r.status, 65) << command << "\n" << r.out;
            // The message names the file's path and the missing part, for example "has no
            // [Machine] section".
            EXPECT_NE(r.out.find(file + ": " + cut.why), std::string::npos) << command << "\n"
                                                                            << r.out;
        }
    }
}

TEST_F(NaloctlVirtual, MachineWithoutUsbPrintersStillOpens) {
    // A machine with only a parallel port has an empty USB list, which must not be mistaken for a
    // cut-short file.
    ASSERT_EQ(Naloctl("virtual create " + dir + " --parallel LPT1").status, 0);
    const CliRun show = Naloctl("virtual show " + dir);
    EXPECT_EQ(show.status, 0) << show.out;
    // No USB port may appear, since none was created.
    EXPECT_EQ(show.out.find("USB0"), std::string::npos) << show.out;
    const CliRun printers = Naloctl("printers --virtual " + dir);
    // Only status 65 is ruled out; printers may still exit non-zero for reasons other than the
    // file.
    EXPECT_NE(printers.status, 65) << printers.out;
    EXPECT_EQ(printers.out.find("machine.ini"), std::string::npos) << printers.out;
}

}  // namespace
