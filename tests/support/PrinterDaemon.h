// Runs nalo-virtual-printer (a virtual printer on a pty in a fake USB printer driver tree) for a
// test, and reads back its wire log.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "support/FakeUsblpTree.h"

// Runs the nalo-virtual-printer program against a FakeUsblpTree for one test and reads back what
// it logged on the wire. Start spawns it with the tree's sys and dev roots, then waits up to 20 s
// for its exact "ready <dev>/usb/lpN" line on a pipe tied to its stdout. Stop, which the
// destructor also calls, sends SIGTERM, waits up to 10 s through a pidfd, sends SIGKILL if needed,
// and reaps the child. pid_ and pidfd_ are shared by both methods and reset to -1 after each stop.
extern char** environ;

namespace nalo::testsupport {

// A relative path: the child gets no working-directory change, so it is resolved against the
// test's current directory.
inline const char* const kDaemonModelFile = "cfg/corvane_q380.ini";

// One nalo-virtual-printer process, stopped (SIGTERM) when the object goes.
class PrinterDaemon {
  public:
    ~PrinterDaemon() { Stop(); }

    // Empty when the printer is ready, else why not.
    std::string Start(const FakeUsblpTree& tree, int index, const std::string& serial,
                      const std::string& vmDir) {
        const std::string program = std::string(NALO_BIN_DIR) + "/nalo-virtual-printer";
        if (access(program.c_str(), X_OK) != 0)
            return program + " is not built";
        std::vector<std::string> args = {program,          "--sysfs-root", tree.Sys(),
                                         "--dev-root",     tree.Dev(),     "--model",
                                         kDaemonModelFile, "--index",      std::to_string(index),
                                         "--vm",           vmDir};
        if (!serial.empty()) {
            args.push_back("--serial");
            args.push_back(serial);
        }
        int out[2];
        // Close-on-exec keeps the child from holding a spare write end, while the dup2 gives it a
        // copy on stdout without the flag.
        if (pipe2(out, O_CLOEXEC) != 0)
            return "pipe failed";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // With the parent's write end closed, read returns 0 once the daemon exits or closes
        // stdout, which ends the loop early instead of waiting out the deadline.
        close(out[1]);
        if (rc != 0) {
            close(out[0]);
            pid_ = -1;
            return "cannot start " + program;
        }
        // This may be -1 where pidfd_open is unavailable. Stop then never sends SIGKILL and blocks
        // in waitpid until SIGTERM works.
        pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
        // The ready line, within a bound.
        std::string line;
        nalo::platform::SteadyClock clock;
        const uint64_t deadline = clock.NowMs() + 20000;
        while (line.find('\n') == std::string::npos && clock.NowMs() < deadline) {
            pollfd p = {out[0], POLLIN, 0};
            // A poll timeout or EINTR only retries until the deadline.
            if (poll(&p, 1, 100) <= 0)
                continue;
            char buf[256];
            const ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0)
                break;
            line.append(buf, static_cast<size_t>(n));
        }
        close(out[0]);
        const std::string expected = "ready " + tree.NodePath(index) + "\n";
        // Everything read must match. Any bytes after the newline in the same read make Start
        // fail, and the child keeps running until Stop.
        if (line != expected)
            return "the daemon said \"" + line + "\", not \"" + expected + "\"";
        return std::string();
    }

    // The exit status, or -1 when it had to be killed.
    int Stop() {
        if (pid_ <= 0)
            return -1;
        kill(pid_, SIGTERM);
        bool ended = true;
        if (pidfd_ >= 0) {
            pollfd p = {pidfd_, POLLIN, 0};
            ended = poll(&p, 1, 10000) > 0;
            close(pidfd_);
            pidfd_ = -1;
        }
        if (!ended)
            kill(pid_, SIGKILL);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        // exit(3) gives 3. Death by a signal, SIGTERM included, gives -1.
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid_ = -1;
    int pidfd_ = -1;
};

// The wire log's lines without their time stamps ("recv A5 ...").
inline std::vector<std::string> WireLines(const std::string& vmDir, const std::string& port) {
    std::ifstream in(vmDir + "/wire-" + port + ".log");
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // Drops everything up to the first space, so "12.5 recv A5" becomes "recv A5". A line with
        // no space is kept whole, and a missing log yields an empty vector.
        const size_t blank = line.find(' ');
        lines.push_back(blank == std::string::npos ? line : line.substr(blank + 1));
    }
    return lines;
}

}  // namespace nalo::testsupport
