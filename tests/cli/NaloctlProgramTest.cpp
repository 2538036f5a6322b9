// naloctl as an administrator scripts it: the program run as a child process from a folder that
// has nothing to do with the source tree, on a fresh virtual machine. The virtual printer's wire
// log is the oracle for what reached the printer; the working folder's listing for what was
// written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/NaloctlFixture.h"

using namespace nalo::clitest;

namespace {

constexpr const char* kToner = "QUALITY.TONERDARKNESS";
const std::string kKey = "USB001 - Corvane Q380";

// A port argument that is no port, or one the machine does not have, is a usage error: nothing
// reaches the printer and no file appears.
TEST_F(NaloctlProgram, PortArgumentsThatAreNoPortOfTheMachineAreRefused) {
    const std::vector<std::vector<std::string>> cases = {
        {"apply", "usb001x", "QUALITY.TONERDARKNESS=8"},
        {"apply", "notes.txt", "QUALITY.TONERDARKNESS=8"},
        {"read", "notes.txt"},
        {"read", "./USB001"},
        {"ports", "offline.npa"},
        {"defaults", "x"},
        {"probe", "USB001", "nothing"},
        {"apply", "LPT7", "QUALITY.TONERDARKNESS=8"},
        {"defaults", "USB009"},
        {"ports", "USB009"},
        {"read", "USB002"},
        {"probe", "USB001", "LPT2"},
    };
    for (auto c : cases) {
        c.insert(c.end(), {"--virtual", "VM"});
        CliResult r = Naloctl(c);
        EXPECT_EQ(r.status, 64) << c[0] << " " << c[1] << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c[0] << " " << c[1];
        EXPECT_NE(r.err.find(c[1]), std::string::npos) << r.err;
    }
    EXPECT_TRUE(CwdListing().empty());
    EXPECT_EQ(Wire().find("recv"), std::string::npos) << Wire();
    EXPECT_EQ(Slurp(vm + "/delivery-LPT1.bin"), "");

    // Any letter case names the same port.
    CliResult lower = Naloctl({"apply", "usb001", "quality.tonerdarkness=8", "--virtual", "VM"});
    EXPECT_EQ(lower.status, 0) << lower.err;
    EXPECT_NE(Naloctl({"read", "Usb001", "--virtual", "VM"}).out.find("QUALITY.TONERDARKNESS=8\n"),
              std::string::npos);
    EXPECT_TRUE(CwdListing().empty());
}

// Every command that takes items checks each one against the model before anything is sent or
// written; one bad item stops the whole command.
TEST_F(NaloctlProgram, ItemsOutsideTheModelAreRefusedByEveryCommand) {
    const std::string longName(100, 'A');
    const std::vector<std::string> bad = {
        std::string(kToner) + "=256",
        std::string(kToner) + "=99",
        std::string(kToner) + "=-1",
        std::string(kToner) + "=99999999999",
        std::string(kToner) + "=10",
        std::string(kToner) + "=dark",
        "PAPER.CUSTOM1NAME=" + longName,
        "PAPER.CUSTOM1NAME=A\nB",
        "PAPER.CUSTOM1NAME=A\tB",
        "PAPER.SOURCE=NOSUCHTRAY",
        "NO.SUCH.SETTING=1",
    };
    const std::string out = (cwd / "out.npa").string();
    for (const auto& item : bad) {
        // A good item first: it must not be sent either.
        for (const auto& cmd : std::vector<std::vector<std::string>>{
                 {"apply", "USB001", "SETUP.ENERGYCONSERVE=OFF", item, "--virtual", "VM"},
                 {"save", out, "SETUP.ENERGYCONSERVE=OFF", item, "--virtual", "VM"},
                 {"save-from-printer", out, std::string(kToner) + "=5", item, "--virtual", "VM",
                  "--printer", kKey}}) {
            CliResult r = Naloctl(cmd);
            EXPECT_EQ(r.status, 64) << cmd[0] << " " << item << "\n" << r.err;
            EXPECT_NE(r.err.find("nothing was"), std::string::npos) << r.err;
        }
    }
    EXPECT_TRUE(CwdListing().empty());
    // The probe and settings read of save-from-printer may reach the printer; no write (E0 B2
    // with 03) may.
    EXPECT_EQ(Wire().find(" 50 E0 B2 03 "), std::string::npos) << Wire();

    // set and apply word a refusal the same way.
    const std::string item = std::string(kToner) + "=256";
    CliResult viaApply = Naloctl({"apply", "USB001", item, "--virtual", "VM"});
    CliResult viaSet = Naloctl({"set", item, "--virtual", "VM", "--printer", kKey, "--yes"});
    EXPECT_EQ(viaSet.status, viaApply.status);
    EXPECT_NE(viaSet.err.find(viaApply.err), std::string::npos) << viaSet.err << viaApply.err;

    // compose refuses the same items and still prints the good ones.
    CliResult composed = Naloctl({"compose", "--model", NALO_SOURCE_DIR "/cfg/corvane_q380.ini",
                                  "QUALITY.TONERDARKNESS:256", "QUALITY.TONERDARKNESS:9"});
    EXPECT_EQ(composed.status, 1);
    EXPECT_EQ(std::count(composed.out.begin(), composed.out.end(), '\n'), 1) << composed.out;
    EXPECT_NE(composed.err.find("expects a number from 0 to 9"), std::string::npos) << composed.err;

    // The edges of the range and of the text length pass.
    CliResult edges = Naloctl({"apply", "USB001", std::string(kToner) + "=0",
                               "PAPER.CUSTOM1NAME=" + std::string(16, 'Z'), "--virtual", "VM"});
    EXPECT_EQ(edges.status, 0) << edges.err;
    CliResult read = Naloctl({"read", "USB001", "--virtual", "VM"});
    EXPECT_NE(read.out.find("QUALITY.TONERDARKNESS=0\n"), std::string::npos) << read.out;
    EXPECT_NE(read.out.find("PAPER.CUSTOM1NAME=" + std::string(16, 'Z') + "\n"), std::string::npos)
        << read.out;
}

// decode flags a well-formed command whose value the printer cannot hold.
TEST_F(NaloctlProgram, DecodeFlagsValuesOutsideTheRange) {
    ASSERT_EQ(Naloctl({"save", "t.npa", std::string(kToner) + "=9", "--virtual", "VM"}).status, 0);
    std::string bytes = Slurp(cwd / "t.npa");
    const std::string write = std::string("\xE0\xB2\x03\x00\x01\x22\x02\x00\x01\x09", 10);
    const size_t at = bytes.find(write);
    ASSERT_NE(at, std::string::npos);
    CliResult good = Naloctl({"decode", "t.npa", "--virtual", "VM"});
    EXPECT_EQ(good.status, 0) << good.out << good.err;
    bytes[at + write.size() - 1] = static_cast<char>(200);
    std::ofstream(cwd / "t.npa", std::ios::binary) << bytes;
    CliResult bad = Naloctl({"decode", "t.npa", "--virtual", "VM"});
    EXPECT_EQ(bad.status, 65) << bad.out;
    EXPECT_NE(bad.out.find("QUALITY.TONERDARKNESS expects a number from 0 to 9"), std::string::npos)
        << bad.out;

    // Files that are no command files: bad input data, each flaw named with its offset.
    const std::vector<std::string> broken = {
        bytes.substr(0, bytes.size() - 3),  // cut off inside the last packet
        "plain text, no packets",
        std::string("\xA5\x00\x02\x40", 4),
    };
    for (const auto& content : broken) {
        std::ofstream(cwd / "t.npa", std::ios::binary | std::ios::trunc) << content;
        CliResult r = Naloctl({"decode", "t.npa", "--virtual", "VM"});
        EXPECT_EQ(r.status, 65) << r.out;
        EXPECT_NE(r.out.find("error at offset "), std::string::npos) << r.out;
    }
}

// One rule for both save commands: an existing file (offline.npa included) is replaced only with
// --yes; a command file named offline.npa is refused; a save says what it wrote.
TEST_F(NaloctlProgram, SavesReplaceFilesOnlyWithYes) {
    const std::string file = (cwd / "s.npa").string();
    const std::string offline = (cwd / "offline.npa").string();
    struct Case {
        const char* name;
        bool fileThere, offlineThere;
        std::vector<std::string> extra;
        int status;
    };
    const std::vector<Case> cases = {
        {"new", false, false, {}, 0},          {"file there", true, false, {}, 3},
        {"offline there", false, true, {}, 3}, {"--no", true, true, {"--no"}, 73},
        {"--yes", true, true, {"--yes"}, 0},
    };
    for (const char* command : {"save", "save-from-printer"}) {
        for (const auto& c : cases) {
            fs::remove(file), fs::remove(offline);
            if (c.fileThere)
                std::ofstream(file) << "keep";
            if (c.offlineThere)
                std::ofstream(offline) << "keep";
            std::vector<std::string> args = {command, "s.npa", std::string(kToner) + "=4",
                                             "--virtual", "VM"};
            if (std::string(command) == "save-from-printer")
                args.insert(args.end(), {"--printer", kKey});
            args.insert(args.end(), c.extra.begin(), c.extra.end());
            CliResult r = Naloctl(args);
            EXPECT_EQ(r.status, c.status) << command << " " << c.name << "\n" << r.err;
            if (c.status == 0) {
                EXPECT_NE(r.out.find("wrote " + file), std::string::npos) << r.out;
                EXPECT_NE(Slurp(file), "keep");
                EXPECT_NE(Slurp(offline), "keep");
            } else {
                EXPECT_EQ(Slurp(file), c.fileThere ? "keep" : "") << command << " " << c.name;
                EXPECT_EQ(Slurp(offline), c.offlineThere ? "keep" : "") << command << " " << c.name;
            }
        }
    }
    fs::remove(file), fs::remove(offline);
    // The offline packet's own name, and a save of buffer settings only, write nothing.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"save", "OFFLINE.NPA", "SETUP.ENERGYCONSERVE=ON", "--virtual", "VM", "--yes"},
             {"save-from-printer", "offline.npa", "--virtual", "VM", "--printer", kKey, "--yes"},
             {"save", "s.npa", "USB.BUFFER=AUTO", "--virtual", "VM"}}) {
        CliResult r = Naloctl(args);
        EXPECT_EQ(r.status, 64) << args[1] << "\n" << r.err;
    }
    EXPECT_TRUE(CwdListing().empty());

    // A folder that cannot be written: the file cannot be created. (Permissions do not stop the
    // superuser; a folder of the kernel's process table stops everyone.)
    std::string folder = "/proc";
    if (geteuid() != 0) {
        fs::permissions(cwd, fs::perms::owner_write, fs::perm_options::remove);
        folder = cwd.string();
    }
    CliResult r =
        Naloctl({"save", folder + "/s.npa", "SETUP.ENERGYCONSERVE=ON", "--virtual", "VM"});
    EXPECT_EQ(r.status, 73) << r.err;
    EXPECT_NE(r.err.find("cannot write " + folder + "/s.npa"), std::string::npos) << r.err;
    fs::permissions(cwd, fs::perms::owner_write, fs::perm_options::add);
}

// An unknown --printer names the printers there are, also when only the letter case is wrong.
TEST_F(NaloctlProgram, UnknownPrinterKeyListsTheKeys) {
    for (const std::string key : {"nope", "usb001 - corvane q380"}) {
        CliResult r = Naloctl({"show", "--virtual", "VM", "--printer", key});
        EXPECT_EQ(r.status, 64) << r.err;
        EXPECT_NE(r.err.find("there is no printer '" + key + "'"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("'" + kKey + "'"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("connection"), std::string::npos) << r.err;
    }
    CliResult wrongCase =
        Naloctl({"show", "--virtual", "VM", "--printer", "usb001 - corvane q380"});
    EXPECT_NE(wrongCase.err.find("did you mean '" + kKey + "'"), std::string::npos);
}

// A model file that fails the consistency check is refused by name before anything is shown.
TEST_F(NaloctlProgram, BrokenModelFileIsRefusedByName) {
    const fs::path models = root / "models";
    fs::create_directories(models);
    const std::string whole = Slurp(NALO_SOURCE_DIR "/cfg/corvane_q380.ini");
    std::ofstream(models / "corvane_q380.ini") << whole.substr(0, whole.size() / 2);
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"show", "--virtual", "VM", "--printer", kKey},
                                               {"printers", "--virtual", "VM"},
                                               {"read", "USB001", "--virtual", "VM", "--model",
                                                (models / "corvane_q380.ini").string()}}) {
        CliResult r = Naloctl(args, models.string());
        EXPECT_EQ(r.status, 65) << args[0] << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find((models / "corvane_q380.ini").string() + " fails the consistency"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// From a folder that is not the source tree, every command finds the model files and help.
TEST_F(NaloctlProgram, EveryCommandWorksFromAnUnrelatedFolder) {
    const std::vector<std::vector<std::string>> cases = {
        {"printers", "--virtual", "VM"},
        {"show", "--virtual", "VM", "--printer", kKey},
        {"set", std::string(kToner) + "=6", "--virtual", "VM", "--printer", kKey, "--yes"},
        {"region", "non-us", "--virtual", "VM", "--printer", "LPT1: - Corvane Q380 (Copy 2)",
         "--yes"},
        {"read", "USB001", "--virtual", "VM"},
        {"probe", "USB001", "LPT1", "--virtual", "VM"},
        {"ports", "USB001", "--virtual", "VM"},
        {"save-from-printer", "a.npa", "--virtual", "VM", "--printer", kKey},
        {"save", "b.npa", "SETUP.ENERGYCONSERVE=ON", "--virtual", "VM", "--yes"},
        {"decode", "b.npa", "--virtual", "VM"},
        {"restore-defaults", "--virtual", "VM", "--printer", kKey, "--yes"},
    };
    for (const auto& c : cases) {
        CliResult r = Naloctl(c);
        EXPECT_EQ(r.status, 0) << c[0] << "\n" << r.out << r.err;
    }
}

// On the real machine the messages say what is missing on Linux and how to mend it: the state
// folder, the CUPS server, a parallel port's device node.
TEST_F(NaloctlProgram, RealMachineSaysWhatIsMissing) {
    const std::string state = (root / "state").string();
    fs::create_directories(state);
    const std::string noCups = (root / "no-cups.sock").string();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    std::vector<Case> cases = {
        {{"printers", "--state-dir", (root / "none").string()},
         1,
         "the state folder " + (root / "none").string() + " does not exist"},
        {{"read", "USB001", "--state-dir", (root / "none").string()}, 1, "state folder"},
        {{"printers", "--state-dir", state}, 1, "start the CUPS server"},
        {{"read", "USB001", "--state-dir", state}, 64, "this machine has no port USB001"},
    };
    if (!fs::exists("/dev/lp6")) {
        cases.push_back({{"apply", "LPT7", std::string(kToner) + "=3", "--state-dir", state},
                         64,
                         "needs its device node /dev/lp6"});
    }
    for (const auto& c : cases) {
        CliResult r = Naloctl(c.args, "", noCups);
        EXPECT_EQ(r.status, c.status) << c.args[0] << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // English first: the product's own texts come only after an English line.
        EXPECT_EQ(r.err.rfind("naloctl: ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find("registry"), std::string::npos) << r.err;
    }
}

// A parallel port that refuses what is delivered to it (fault switch Refuses=1 in machine.ini)
// makes apply fail with the reason, never report success.
TEST_F(NaloctlProgram, RefusedParallelDeliveryIsAnErrorWithTheReason) {
    std::string ini = Slurp(vm + "/machine.ini");
    const size_t at = ini.find("[LPT1]");
    ASSERT_NE(at, std::string::npos);
    ini.insert(ini.find('\n', ini.find("ModelFile=", at)) + 1, "Refuses=1\n");
    { std::ofstream(vm + "/machine.ini", std::ios::trunc) << ini; }
    CliResult r = Naloctl({"apply", "LPT1", std::string(kToner) + "=5", "--virtual", "VM"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("apply LPT1: the port refused the settings: Input/output error"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("applied"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(vm + "/delivery-LPT1.bin"));
}

// A command file is written without a printer, so the real machine's state folder is not needed
// for it; one named with --state-dir must still be usable.
TEST_F(NaloctlProgram, SaveNeedsNoStateFolder) {
    stateDirEnv = (root / "no-state").string();
    const std::string out = (cwd / "out.npa").string();
    CliResult saved = Naloctl({"save", out, std::string(kToner) + "=5"});
    EXPECT_EQ(saved.status, 0) << saved.err;
    EXPECT_TRUE(fs::exists(out));
    EXPECT_TRUE(fs::exists(cwd / "offline.npa"));
    EXPECT_FALSE(fs::exists(stateDirEnv));
    CliResult named = Naloctl({"save", (cwd / "b.npa").string(), std::string(kToner) + "=5",
                               "--state-dir", (root / "none").string()});
    EXPECT_EQ(named.status, 1) << named.err;
    EXPECT_NE(named.err.find("does not exist"), std::string::npos) << named.err;
    EXPECT_FALSE(fs::exists(cwd / "b.npa"));
}

// The command file's reset pause is shown on a terminal and never in a script's output.
TEST_F(NaloctlProgram, LongWaitsShowProgressOnlyOnATerminal) {
    nalo::platform::Registry registry(vm + "/registry.reg");
    const char* app = "Software\\Corvane\\Nalo Setup\\NALO80";
    ASSERT_EQ(registry.WriteDword(app, "ResetDelay", 1100), nalo::platform::RegStatus::Ok);
    const std::string waiting = "waiting for the printer's buffers ... ";
    CliResult piped = Naloctl(
        {"save-from-printer", (cwd / "a.npa").string(), "--virtual", "VM", "--printer", kKey});
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.err.find("waiting"), std::string::npos) << piped.err;

    if (!fs::exists("/usr/bin/script"))
        GTEST_SKIP() << "no script(1) to give the program a terminal";
    // script(1) runs the program on a pseudo-terminal and copies what it shows.
    const std::string shown = (root / "terminal").string();
    const std::string command = "cd " + cwd.string() + " && " + NALO_BIN_DIR +
                                "/naloctl save-from-printer b.npa --virtual " + vm +
                                " --printer '" + kKey + "' --yes </dev/null";
    const std::string run = "NALO_STATE_DIR= NALO_VIRTUAL_DIR= /usr/bin/script -qec \"" + command +
                            "\" " + shown + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(run.c_str()), 0);
    const std::string screen = Slurp(shown);
    EXPECT_NE(screen.find(waiting + "0s"), std::string::npos) << screen;
    EXPECT_NE(screen.find(waiting + "1s"), std::string::npos) << screen;
    // The line is cleared before the result is printed.
    EXPECT_NE(screen.find("\r\033[Kwrote "), std::string::npos) << screen;
    EXPECT_TRUE(fs::exists(cwd / "b.npa"));
}

// The fault switches of the virtual printer give the "printer did not answer" status.
TEST_F(NaloctlProgram, SilentOrBrokenPrinterGivesStatus2) {
    for (const char* fault : {"no-answer", "vanish"}) {
        ASSERT_EQ(
            Naloctl({"virtual", "set", "VM", "USB001", "--no-fault", "--fault", fault}).status, 0);
        CliResult read = Naloctl({"read", "USB001", "--virtual", "VM"});
        EXPECT_EQ(read.status, 2) << fault << "\n" << read.err;
        CliResult ports = Naloctl({"ports", "USB001", "--virtual", "VM"});
        EXPECT_EQ(ports.status, 2) << fault << "\n" << ports.out << ports.err;
        CliResult apply =
            Naloctl({"apply", "USB001", std::string(kToner) + "=2", "--virtual", "VM"});
        EXPECT_EQ(apply.status, 2) << fault << "\n" << apply.out << apply.err;
        EXPECT_NE(apply.err.find("nothing was sent"), std::string::npos) << apply.err;
    }
    EXPECT_EQ(Wire().find(" 50 E0 B2 03 "), std::string::npos) << Wire();
}

// One exit-status table: --help shows it, every command's help shows it with usage, options and
// an example, and the README carries the same lines.
TEST_F(NaloctlProgram, HelpVersionAndTheExitStatusTable) {
    const std::vector<std::pair<int, std::string>> table = {
        {0, "done"},
        {1, "the operation failed"},
        {2, "the printer did not answer"},
        {3, "a question needed an answer"},
        {64, "usage error"},
        {65, "bad input data"},
        {73, "an output file cannot be created"},
        {75, "temporarily busy"},
    };
    CliResult help = Naloctl({"--help"});
    ASSERT_EQ(help.status, 0);
    const std::string readme = Slurp(NALO_SOURCE_DIR "/README.md");
    for (const auto& [code, words] : table) {
        std::string line = "  " + std::to_string(code);
        line.append(code < 10 ? 3 : 2, ' ');
        line += words;
        EXPECT_NE(help.out.find(line), std::string::npos) << line;
        EXPECT_NE(readme.find("| " + std::to_string(code) + " | " + words), std::string::npos)
            << "README lacks exit status " << code;
    }
    for (const auto& args : std::vector<std::vector<std::string>>{{"help", "apply"},
                                                                  {"set", "-h"},
                                                                  {"save", "--help"},
                                                                  {"virtual", "-h"},
                                                                  {"read", "-h"},
                                                                  {"version", "--help"}}) {
        CliResult r = Naloctl(args);
        EXPECT_EQ(r.status, 0) << args[0];
        EXPECT_EQ(r.out.rfind("Usage: naloctl ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("\nExample:\n  naloctl "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\nExit status:\n"), std::string::npos) << r.out;
    }
    CliResult version = Naloctl({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("naloctl (Nalo) ", 0), 0u) << version.out;
    // Only usage errors carry the hint to the help.
    CliResult usage = Naloctl({"read"});
    EXPECT_EQ(usage.status, 64);
    EXPECT_NE(usage.err.find("naloctl --help"), std::string::npos);
    ASSERT_EQ(Naloctl({"virtual", "set", "VM", "USB001", "--fault", "vanish"}).status, 0);
    CliResult failed = Naloctl({"read", "USB001", "--virtual", "VM"});
    EXPECT_EQ(failed.status, 2);
    EXPECT_EQ(failed.err.find("naloctl --help"), std::string::npos) << failed.err;
}

}  // namespace
