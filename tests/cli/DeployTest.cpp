// naloctl deploy run as a program against a private cupsd: queues whose device is a virtual
// printer on a pty (nalo-virtual-printer), a stopped queue and a missing one. What each printer
// holds afterwards is read back through its USB queue with naloctl read.
#include <cups/cups.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sim/VirtualMachine.h"
#include "support/FakeUsblpTree.h"
#include "support/PrinterDaemon.h"
#include "support/PrivateCupsd.h"

namespace nalo::cli {
namespace {

using testsupport::FakeUsblpTree;
using testsupport::PrinterDaemon;
using testsupport::PrivateCupsd;

constexpr const char* kCorvaneModel = NALO_SOURCE_DIR "/cfg/corvane_q380.ini";

struct RunResult {
    // status stays -1 when the child did not exit normally.
    int status = -1;
    std::string out, err;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Gives an empty string when the file cannot be opened.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DeployTest : public ::testing::Test {
  protected:
    void SetUp() override {
        START_CUPSD(cupsd);
        // dir/state becomes NALO_STATE_DIR for every run.
        dir = tree.Root() + "/work";
        std::filesystem::create_directories(dir + "/state");
        // The two printer daemons sit on nodes 0 and 1 of the fake usblp tree with serials AAA111
        // and BBB222. Those serials are the ones the USB queue URIs select.
        ASSERT_EQ(front.Start(tree, 0, "AAA111", tree.Root() + "/vmFront"), "");
        ASSERT_EQ(back.Start(tree, 1, "BBB222", tree.Root() + "/vmBack"), "");
        // The pty queues hand each job's bytes to the printer's node as they are; the USB queues
        // give the printers their ports (USB001, USB002) for reading them back.
        ASSERT_EQ(cupsd.AddQueue("Front", "pty:" + tree.NodePath(0), "Corvane Q380"), "");
        ASSERT_EQ(cupsd.AddQueue("Back", "pty:" + tree.NodePath(1), "Corvane Q380dn"), "");
        ASSERT_EQ(cupsd.AddQueue("FrontUsb", "usb://Corvane/Q380?serial=AAA111", "Generic"), "");
        ASSERT_EQ(cupsd.AddQueue("BackUsb", "usb://Corvane/Q380?serial=BBB222", "Generic"), "");

        // A command file written by naloctl save on a virtual machine.
        sim::VirtualMachineDescription machine;
        sim::UsbPrinterDescription usb;
        usb.modelFile = kCorvaneModel;
        machine.usb.push_back(usb);
        std::string error;
        ASSERT_TRUE(sim::CreateVirtualMachine(dir + "/vm", machine, &error)) << error;
        commandFile = dir + "/dark3.npa";
        // The command file is saved against its own virtual machine, not the daemons, and sets
        // toner darkness to 3, while the printers start out at 7.
        const RunResult saved = Run({"save", commandFile, "QUALITY.TONERDARKNESS=3", "--virtual",
                                     dir + "/vm", "--model", kCorvaneModel});
        ASSERT_EQ(saved.status, 0) << saved.err;
    }

    // Runs naloctl from / with the Linux backends pointed at the fake driver tree.
    RunResult Run(std::vector<std::string> args, const std::string& cupsServer = "") {
        // Both files are truncated on each run, so they hold only the last run's output.
        const std::string outPath = dir + "/stdout", errPath = dir + "/stderr";
        std::string exe = NALO_BIN_DIR "/naloctl";
        const pid_t pid = fork();
        if (pid == 0) {
            const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // The child exits with 127 if redirection, chdir or execv fails, which no test
            // expects.
            if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir("/"))
                _exit(127);
            // NALO_VIRTUAL_DIR is unset so naloctl uses the Linux backends rather than a virtual
            // machine inherited from the test's environment. A non-empty cupsServer points it at
            // another scheduler.
            unsetenv("NALO_VIRTUAL_DIR");
            setenv("NALO_SYSFS_ROOT", tree.Sys().c_str(), 1);
            setenv("NALO_DEV_ROOT", tree.Dev().c_str(), 1);
            setenv("NALO_STATE_DIR", (dir + "/state").c_str(), 1);
            if (!cupsServer.empty())
                setenv("CUPS_SERVER", cupsServer.c_str(), 1);
            // execv needs char*, and args is a by-value copy, so its strings may hand out writable
            // pointers.
            std::vector<char*> argv = {exe.data()};
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        RunResult r;
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = Slurp(outPath);
        r.err = Slurp(errPath);
        return r;
    }

    // The toner darkness the printer on port reports, read through the Linux USB backend.
    std::string TonerDarkness(const std::string& port) {
        // The value runs from after the key to the next newline. For example,
        // "QUALITY.TONERDARKNESS=7\n" gives "7". If no newline follows, the length becomes huge
        // and substr simply takes the rest.
        const RunResult r = Run({"read", port, "--model", kCorvaneModel});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        const std::string key = "QUALITY.TONERDARKNESS=";
        const size_t at = r.out.find(key);
        if (at == std::string::npos)
            return "(not read)";
        return r.out.substr(at + key.size(), r.out.find('\n', at) - at - key.size());
    }

    // What a printer received, for failure messages.
    static std::string WireLog(const std::string& vmDir, const std::string& port) {
        std::string text = "wire log of " + port + ":\n";
        for (const auto& line : testsupport::WireLines(vmDir, port))
            text += line + "\n";
        return text;
    }

    static void PauseQueue(const std::string& name) {
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                         "/printers/%s", name.c_str());
        // cupsDoRequest consumes the request and returns the response, which is freed at once.
        // Statuses up to IPP_STATUS_OK_EVENTS_COMPLETE are the success range.
        ipp_t* request = ippNewRequest(IPP_OP_PAUSE_PRINTER);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/admin/"));
        ASSERT_LE(cupsLastError(), IPP_STATUS_OK_EVENTS_COMPLETE) << cupsLastErrorString();
    }

    PrivateCupsd cupsd;
    FakeUsblpTree tree;
    PrinterDaemon front, back;
    std::string dir;
    std::string commandFile;
};

TEST_F(DeployTest, NamedQueuesGetTheFileWhileStoppedAndMissingOnesAreReported) {
    ASSERT_EQ(cupsd.AddQueue("Paused", "file:///dev/null", "Corvane Q380"), "");
    PauseQueue("Paused");
    ASSERT_EQ(TonerDarkness("USB001"), "7");

    // Queue names are accepted as separate arguments after --queue and as a comma list after
    // --queue=.
    const RunResult r =
        Run({"deploy", commandFile, "--queue", "Front", "Paused", "--queue=Gone,Back"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("Front: job "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Paused: queue stopped"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Gone: no such queue, not sent\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Back: job "), std::string::npos) << r.out;
    // Exactly one line per named queue, four in all.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 4) << r.out;
    EXPECT_NE(r.out.find(" completed\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("2 of 4 queues did not get the file"), std::string::npos) << r.err;

    // The file from save lacks the offline request: it went first, the file's online request last.
    const auto wire = testsupport::WireLines(tree.Root() + "/vmFront", "USB001");
    const auto offline = std::find(wire.begin(), wire.end(), "recv A5 00 06 40 E0 E7 0C 01 00");
    const auto online = std::find(wire.begin(), wire.end(), "recv A5 00 06 40 E0 E7 0C 00 00");
    // std::find returns end() for an absent line, and end() sorts last. So offline < online fails
    // when the offline line is missing, and online != end() fails when the online line is missing.
    EXPECT_TRUE(offline < online && online != wire.end())
        << WireLog(tree.Root() + "/vmFront", "USB001");
    EXPECT_EQ(TonerDarkness("USB001"), "3") << WireLog(tree.Root() + "/vmFront", "USB001");
    EXPECT_EQ(TonerDarkness("USB002"), "3") << WireLog(tree.Root() + "/vmBack", "USB002");
}

TEST_F(DeployTest, AllReachesEveryQueueOfTheFilesModelAndNoOther) {
    ASSERT_EQ(cupsd.AddQueue("Arvo", "file:///dev/null", "Arvo Laser Printer 3320"), "");
    // With --all, the queues are picked by the file's model: Front and Back by their drivers,
    // FrontUsb and BackUsb by their devices, and the Arvo queue not at all.
    const RunResult r = Run({"deploy", commandFile, "--all", "--model", kCorvaneModel});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Front and Back by their drivers, the USB queues by their devices; not the other maker's.
    for (const char* q : {"Front", "Back", "FrontUsb", "BackUsb"}) {
        EXPECT_NE(r.out.find(std::string(q) + ": job "), std::string::npos) << q << "\n" << r.out;
    }
    EXPECT_EQ(r.out.find("Arvo"), std::string::npos) << r.out;
    EXPECT_EQ(TonerDarkness("USB002"), "3");
}

TEST_F(DeployTest, RefusedFilesAndWrongArgumentsSendNothing) {
    const std::string junk = dir + "/junk.npa";
    std::ofstream(junk, std::ios::binary) << "not a command file";
    const std::string offlineOnly = dir + "/offline.npa";  // written by save: changes nothing
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // Usage errors exit with 64 and files that cannot be used exit with 65. In both cases nothing
    // is printed on stdout.
    const std::vector<Case> cases = {
        {{"deploy", junk, "--queue", "Front"}, 65, "is not a command file that decode accepts"},
        {{"deploy", offlineOnly, "--queue", "Front"}, 65, "it changes no setting"},
        {{"deploy", dir + "/absent.npa", "--queue", "Front"}, 65, "cannot read"},
        {{"deploy", commandFile}, 64, "either --queue QUEUE... or --all"},
        {{"deploy", commandFile, "--all", "--queue", "Front"}, 64, "either --queue"},
        {{"deploy", "--queue", "Front"}, 64, "exactly one command file"},
        {{"deploy", commandFile, "--queue"}, 64, "--queue needs a value"},
        {{"deploy", commandFile, "--all", "--timeout", "soon"}, 64, "--timeout needs"},
        {{"deploy", commandFile, "--all", "--bogus"}, 64, "unknown option '--bogus'"},
    };
    for (const auto& c : cases) {
        const RunResult r = Run(c.args);
        // c.args[1] is usually the file; for the case without a file it is "--queue".
        EXPECT_EQ(r.status, c.status) << c.args[1] << "\n" << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // After all refused runs, the printer still holds its starting value of 7.
    EXPECT_EQ(TonerDarkness("USB001"), "7");
}

TEST_F(DeployTest, ASchedulerThatDoesNotAnswerIsReportedForEachQueue) {
    // No scheduler listens at this path. With named queues, each queue gets its own line on
    // stdout. With --all, no queue can be listed, so the failure goes to stderr instead.
    const std::string nowhere = dir + "/no-cupsd.sock";
    RunResult r = Run({"deploy", commandFile, "--queue", "Front,Back"}, nowhere);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Front: the print scheduler did not answer"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Back: the print scheduler did not answer"), std::string::npos) << r.out;
    r = Run({"deploy", commandFile, "--all"}, nowhere);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the print scheduler did not answer"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace nalo::cli
