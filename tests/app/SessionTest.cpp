// The front ends' session: the data folders found relative to the program, the machine installed
// and the engine opened on it, and everything ended by the destructor so that the next session
// in the same process starts afresh.
#include "app/Session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "exchange/BidiHostHook.h"
#include "exchange/Exchange.h"
#include "exchange/Templates.h"
#include "link/Slc.h"
#include "model/IniFile.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxPlatform.h"
#include "sim/HostedVirtualMachine.h"
#include "sim/VirtualMachine.h"

namespace fs = std::filesystem;

namespace nalo::app {
namespace {

// Model files from the source tree. kCorvane is always the parallel port's model, and kArvo goes
// to the USB printer where a test needs the two to differ.
const std::string kCorvane = std::string(NALO_SOURCE_DIR) + "/cfg/corvane_q380.ini";
const std::string kArvo = std::string(NALO_SOURCE_DIR) + "/cfg/arvo_33xx.ini";

class SessionTest : public ::testing::Test {
  protected:
    // Each test gets its own temporary root: mkdtemp rewrites the XXXXXX in place, so pattern then
    // holds the created path. Clearing NALO_MODEL_DIR and resetting the link, exchange and ini
    // caches keeps an earlier test from steering the model lookup.
    void SetUp() override {
        char pattern[] = "/tmp/nalo-session-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        ::unsetenv("NALO_MODEL_DIR");
        link::SlcResetForTests();
        exchange::ResetExchangeForTests();
        model::IniFile::ClearCache();
    }
    // Clears the variable a test may have set and deletes the root. The error_code overload keeps
    // a failed removal from throwing.
    void TearDown() override {
        ::unsetenv("NALO_MODEL_DIR");
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Describes one USB printer using model and a parallel port LPT1 using kCorvane, then creates
    // the machine in root_/name. A failure is reported, but the folder path is still returned.
    std::string MakeMachine(const std::string& name, const std::string& model) {
        sim::VirtualMachineDescription d;
        sim::UsbPrinterDescription usb;
        usb.modelFile = model;
        d.usb.push_back(usb);
        d.parallel.push_back(sim::ParallelPortDescription{"LPT1", kCorvane});
        const std::string dir = (root_ / name).string();
        std::string error;
        EXPECT_TRUE(sim::CreateVirtualMachine(dir, d, &error)) << error;
        return dir;
    }

    // Creates the parent folders first, then writes text (empty by default), replacing any
    // existing file.
    static void Touch(const fs::path& file, const std::string& text = "") {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    fs::path root_;
};

TEST_F(SessionTest, DataFoldersAreFoundRelativeToTheProgram) {
    // Installed: <prefix>/bin/PROGRAM beside <prefix>/share/nalo and <prefix>/lib/nalo.
    const fs::path prefix = root_ / "usr";
    // The program file sits beside an existing share/nalo/cfg, which is enough for the installed
    // layout. The help and lib folders are expected even though they are never created.
    Touch(prefix / "bin" / "naloctl");
    fs::create_directories(prefix / "share" / "nalo" / "cfg");
    DataPaths installed = ResolveDataPaths("", (prefix / "bin" / "naloctl").string());
    EXPECT_EQ(installed.modelDir, (prefix / "share/nalo/cfg").string());
    EXPECT_EQ(installed.helpDir, (prefix / "share/nalo/help").string());
    EXPECT_EQ(installed.libDir, (prefix / "lib/nalo").string());

    // A build folder anywhere: the source tree it was configured from.
    const fs::path source = root_ / "src-tree";
    const fs::path build = root_ / "elsewhere" / "build";
    fs::create_directories(source / "cfg");
    Touch(build / "bin" / "nalo");
    // The resolver has to pick CMAKE_HOME_DIRECTORY out from between a comment line and an
    // unrelated entry.
    Touch(build / "CMakeCache.txt",
          "# cache\nCMAKE_HOME_DIRECTORY:INTERNAL=" + source.string() + "\nOTHER:STRING=x\n");
    DataPaths built = ResolveDataPaths("", (build / "bin" / "nalo").string());
    EXPECT_EQ(built.modelDir, (source / "cfg").string());
    EXPECT_EQ(built.helpDir, (source / "help").string());
    // Help comes from the configured source tree, while libraries come from the build folder
    // itself.
    EXPECT_EQ(built.libDir, (build / "lib").string());

    // Named: the option first, then the environment; a relative name is made absolute.
    ::setenv("NALO_MODEL_DIR", "/from/env", 1);
    // The variable overrides the build-folder lookup. The next call shows that an explicit option
    // still wins over it, and the one after that a relative option is made absolute against the
    // working folder.
    EXPECT_EQ(ResolveDataPaths("", (build / "bin" / "nalo").string()).modelDir, "/from/env");
    EXPECT_EQ(ResolveDataPaths("/from/option", (build / "bin" / "nalo").string()).modelDir,
              "/from/option");
    EXPECT_EQ(ResolveDataPaths("rel/cfg", (build / "bin" / "nalo").string()).modelDir,
              (fs::current_path() / "rel/cfg").string());
}

TEST_F(SessionTest, TheRunningTestFindsTheShippedModelFolderFromAnyWorkingFolder) {
    const fs::path cwd = fs::current_path();
    // Moving into the temporary root means the result cannot depend on where the runner was
    // started. The folder is restored before the check, so a failure does not leave it changed.
    fs::current_path(root_);
    // Without a program path the resolver works from the running test binary itself.
    const DataPaths paths = ResolveDataPaths("");
    fs::current_path(cwd);
    EXPECT_EQ(fs::path(paths.modelDir), fs::path(NALO_SOURCE_DIR) / "cfg");
}

TEST_F(SessionTest, InstallsTheMachineAndEndsEverythingWhenItGoes) {
    const std::string dir = MakeMachine("vm", kArvo);
    // The context in force before the session comes back when it ends.
    platform::Platform before = platform::linuxbackend::DefaultPlatform();
    // A distinctive state folder shows whether the session restores exactly this context.
    before.stateDir = (root_ / "before").string();
    // outer stays in force for the whole test, so the checks after the inner block compare against
    // it.
    platform::PlatformScope outer(before);
    const std::string stateBefore = platform::Current().stateDir;
    {
        std::string error;
        SessionOptions options;
        options.virtualDir = dir;
        // Opening installs the machine folder as the current state folder and the resolved model
        // folder, and registers a bidi host with exchange.
        auto session = Session::Open(options, sim::OpenHostedVirtualMachine, error);
        ASSERT_NE(session, nullptr) << error;
        EXPECT_TRUE(session->Virtual());
        EXPECT_EQ(platform::Current().stateDir, dir);
        EXPECT_EQ(platform::Current().modelDir, session->Paths().modelDir);
        // The USB printer is listed as USB001, ahead of the parallel LPT1.
        EXPECT_EQ(session->MachinePorts(), (std::vector<std::string>{"USB001", "LPT1"}));
        EXPECT_NE(exchange::GetBidiHost(), nullptr);

        // The printer a command talks to chooses the model file (any letter case).
        session->SelectPort("usb001");
        // Lowercase "usb001" still selects USB001 and updates both the session's model file and
        // the exchange templates.
        EXPECT_EQ(session->ModelFile(), kArvo);
        EXPECT_EQ(exchange::Templates().modelFilePath, kArvo);
        session->SelectPort("LPT1");
        EXPECT_EQ(session->ModelFile(), kCorvane);

        exchange::TextTable values, choices;
        // A read through exchange reaches the hosted machine's printer; 0 means it succeeded.
        ASSERT_EQ(exchange::ReadPrinterSettings("USB001", values, choices, 0), 0);
    }
    // Leaving the block destroys the session, which must undo the state folder, the bidi host and
    // the template's model file.
    EXPECT_EQ(platform::Current().stateDir, stateBefore);
    EXPECT_EQ(exchange::GetBidiHost(), nullptr);
    EXPECT_TRUE(exchange::Templates().modelFilePath.empty());
}

TEST_F(SessionTest, ASecondSessionInTheSameProcessTalksToItsOwnMachine) {
    const std::string first = MakeMachine("one", kCorvane);
    const std::string second = MakeMachine("two", kCorvane);
    // Both machines use the same model, so only the folder tells them apart. Each session is
    // destroyed at the end of its pass, before the next one opens.
    for (const std::string& dir : {first, second}) {
        std::string error;
        SessionOptions options;
        options.virtualDir = dir;
        auto session = Session::Open(options, sim::OpenHostedVirtualMachine, error);
        ASSERT_NE(session, nullptr) << error;
        session->SelectPort("USB001");
        exchange::TextTable values, choices;
        ASSERT_EQ(exchange::ReadPrinterSettings("USB001", values, choices, 0), 0) << dir;
        EXPECT_FALSE(values.empty());
    }
    // Each request went to the printer of the machine open at the time.
    for (const std::string& dir : {first, second}) {
        // The hosted printer logs its traffic in its own machine folder. A non-empty log in both
        // shows the second session did not go on talking to the first machine.
        std::ifstream log(dir + "/wire-USB001.log");
        std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(text.empty()) << dir;
    }
}

TEST_F(SessionTest, RefusesWhatCannotBeUsedAndSaysWhy) {
    const std::string vm = MakeMachine("vm", kCorvane);
    const std::string missing = (root_ / "missing").string();
    // Mode 0555 leaves the folder readable but not writable. Holding no model files, it serves
    // both as a model folder without models and as an unwritable state folder.
    const std::string readOnly = (root_ / "ro").string();
    fs::create_directories(readOnly);
    ::chmod(readOnly.c_str(), 0555);
    // root ignores permission bits, so the read-only state case is skipped when running as root.
    const bool root = ::geteuid() == 0;

    struct Case {
        const char* what;
        SessionOptions options;
        bool opener;
        std::string message;  // a part of the one-line reason
    };
    // Judging by the reasons expected, the option braces fill the machine folder, model folder,
    // state folder and model file in that order.
    const std::vector<Case> cases = {
        {"no machine in the folder",
         {missing, "", "", ""},
         true,
         "cannot open the virtual machine"},
        {"no way to open a machine", {vm, "", "", ""}, false, "cannot open virtual machines"},
        {"model folder missing", {vm, missing, "", ""}, true, "the model folder " + missing},
        {"model folder without model files", {vm, readOnly, "", ""}, true, "no model file"},
        {"model file missing", {vm, "", "", missing + ".ini"}, true, "cannot read the model file"},
        {"state folder missing", {"", "", missing, ""}, true, "the state folder " + missing},
        {"state folder read-only", {"", "", readOnly, ""}, true, "cannot be written"},
    };
    for (const Case& c : cases) {
        if (root && std::string(c.what) == "state folder read-only")
            continue;  // root writes anywhere
        std::string error;
        // An empty MachineOpener stands for having no way to open a virtual machine at all.
        auto session = Session::Open(
            c.options, c.opener ? MachineOpener(sim::OpenHostedVirtualMachine) : MachineOpener(),
            error);
        EXPECT_EQ(session, nullptr) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        // The reason must fit on one line.
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
    }
    ::chmod(readOnly.c_str(), 0755);
}

TEST_F(SessionTest, RealMachineUsesTheNamedStateFolder) {
    const std::string state = (root_ / "state").string();
    fs::create_directories(state);
    std::string error;
    SessionOptions options;
    options.stateDir = state;
    // With no machine folder and an empty opener the session is for the real machine: it takes the
    // named state folder and lists no machine ports.
    auto session = Session::Open(options, {}, error);
    ASSERT_NE(session, nullptr) << error;
    EXPECT_FALSE(session->Virtual());
    EXPECT_EQ(platform::Current().stateDir, state);
    EXPECT_TRUE(session->MachinePorts().empty());
}

}  // namespace
}  // namespace nalo::app
