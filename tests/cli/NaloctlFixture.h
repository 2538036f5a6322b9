// Runs naloctl as an administrator scripts it: the program as a child process from a folder that
// has nothing to do with the source tree, on a fresh virtual machine made for each test.
#pragma once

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

#include "platform/Registry.h"

namespace fs = std::filesystem;

namespace nalo::clitest {

struct CliResult {
    int status = -1;
    std::string out, err;
};

inline std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class NaloctlProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/nalo-naloctl-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        cwd = root / "work";
        vm = (root / "vm").string();
        fs::create_directories(cwd);
        // Made from the unrelated folder: the default model file is found beside the program.
        CliResult made = Naloctl({"virtual", "create", vm});
        ASSERT_EQ(made.status, 0) << made.err;
        // Short reply time-outs and reset delay keep the runs quick on real time.
        nalo::platform::Registry registry(vm + "/registry.reg");
        ASSERT_EQ(registry.CreateKey("SOFTWARE\\CORVANE\\CORSLC"), nalo::platform::RegStatus::Ok);
        ASSERT_EQ(registry.WriteDword("SOFTWARE\\CORVANE\\CORSLC", "USBSendTimeout", 1),
                  nalo::platform::RegStatus::Ok);
        const char* app = "Software\\Corvane\\Nalo Setup\\NALO80";
        ASSERT_EQ(registry.CreateKey(app), nalo::platform::RegStatus::Ok);
        ASSERT_EQ(registry.WriteDword(app, "ResetDelay", 10), nalo::platform::RegStatus::Ok);
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(cwd, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }

    // Runs naloctl with args in the working folder; "VM" in an argument stands for the machine.
    CliResult Naloctl(std::vector<std::string> args, const std::string& modelDir = "",
                      const std::string& cupsServer = "") {
        return Finish(Start(std::move(args), modelDir, cupsServer));
    }

    // Starts naloctl as Naloctl does and returns at once with its process id (Finish waits).
    pid_t Start(std::vector<std::string> args, const std::string& modelDir = "",
                const std::string& cupsServer = "") {
        for (auto& a : args) {
            if (a == "VM")
                a = vm;
        }
        const std::string outPath = (root / "stdout").string(),
                          errPath = (root / "stderr").string();
        std::string exe = NALO_BIN_DIR "/naloctl";
        pid_t pid = fork();
        if (pid == 0) {
            int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int null = open("/dev/null", O_RDONLY);
            if (out < 0 || err < 0 || null < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
                dup2(null, 0) < 0 || chdir(cwd.c_str()) != 0)
                _exit(127);
            unsetenv("NALO_VIRTUAL_DIR");
            if (stateDirEnv.empty())
                unsetenv("NALO_STATE_DIR");
            else
                setenv("NALO_STATE_DIR", stateDirEnv.c_str(), 1);
            if (!cupsServer.empty())
                setenv("CUPS_SERVER", cupsServer.c_str(), 1);
            if (modelDir.empty())
                unsetenv("NALO_MODEL_DIR");
            else
                setenv("NALO_MODEL_DIR", modelDir.c_str(), 1);
            std::vector<char*> argv = {exe.data()};
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
        return pid;
    }

    // Waits for a started naloctl; a process ended by a signal has status -1.
    CliResult Finish(pid_t pid) {
        const std::string outPath = (root / "stdout").string(),
                          errPath = (root / "stderr").string();
        CliResult r;
        int status = 0;
        waitpid(pid, &status, 0);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = Slurp(outPath);
        r.err = Slurp(errPath);
        return r;
    }

    // The write and other packets the USB printer received (its wire log).
    std::string Wire() const { return Slurp(vm + "/wire-USB001.log"); }
    std::vector<std::string> CwdListing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(cwd))
            names.push_back(e.path().filename().string());
        return names;
    }

    fs::path root, cwd;
    std::string vm;
    std::string stateDirEnv;  // NALO_STATE_DIR for the runs; empty: unset
};

}  // namespace nalo::clitest
