// A CUPS scheduler of the test's own: cupsd in the foreground on a private Unix-domain socket,
// with a temporary ServerRoot, state, cache, spool and log, and stub usb/parallel/ipp backends so
// queues on those URIs can be added. The process's CUPS_SERVER points at it while it runs.
#pragma once

#include <cups/cups.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"

extern char** environ;

// Starts cupsd for a test: skips loudly when the scheduler is not installed at all, fails (with its
// log) when it is installed but does not come up.
#define START_CUPSD(cupsd)                                                                     \
    do {                                                                                       \
        if (nalo::testsupport::PrivateCupsd::Binary().empty()) {                               \
            GTEST_SKIP() << "*** cupsd is NOT INSTALLED (packages cups-daemon, cups-client): " \
                            "the CUPS spooler was not tested ***";                             \
        }                                                                                      \
        const std::string error = (cupsd).Start();                                             \
        ASSERT_EQ(error, "") << "the private cupsd did not start";                             \
    } while (0)

namespace nalo::testsupport {

class PrivateCupsd {
  public:
    PrivateCupsd() = default;
    PrivateCupsd(const PrivateCupsd&) = delete;
    PrivateCupsd& operator=(const PrivateCupsd&) = delete;
    ~PrivateCupsd() { Stop(); }

    // The scheduler binary, or empty when it is not installed.
    static std::string Binary() { return FindExecutable("cupsd", {"/usr/sbin", "/usr/bin"}); }

    // Starts the scheduler and waits (at most startTimeoutMs) until its socket takes connections.
    // Empty on success, otherwise what went wrong, with the scheduler's own log.
    std::string Start(uint32_t startTimeoutMs = 20000) {
        const std::string cupsd = Binary();
        if (cupsd.empty())
            return "cupsd is not installed";
        char tmpl[] = "/tmp/nalo-cupsd-XXXXXX";
        if (!mkdtemp(tmpl))
            return std::string("mkdtemp: ") + std::strerror(errno);
        dir_ = tmpl;
        // The scheduler's helpers run as its User; they must be able to walk into the tree.
        chmod(dir_.c_str(), 0755);
        for (const char* sub : {"etc", "etc/ppd", "state", "cache", "spool", "spool/tmp", "log",
                                "bin", "bin/backend", "bin/filter", "bin/daemon", "ppd-src"}) {
            std::filesystem::create_directories(dir_ + "/" + sub);
            chmod((dir_ + "/" + sub).c_str(), 0755);
        }
        // A backend run without arguments lists its devices: these know none, which is all the
        // scheduler asks of them while queues are added.
        for (const char* scheme : {"usb", "parallel", "ipp"}) {
            const std::string path = dir_ + "/bin/backend/" + scheme;
            WriteFile(path, "#!/bin/sh\nexit 0\n");
            chmod(path.c_str(), 0755);
        }
        // Jobs: the scheduler starts backends through cups-exec. A pty:PATH queue hands each
        // job's bytes, as they are, to the device node PATH (a virtual printer's pty); the
        // backend is private to its owner, so the scheduler runs it with its own rights.
        const std::string exec = FindExecutable("cups-exec", {"/usr/lib/cups/daemon"});
        if (!exec.empty())
            symlink(exec.c_str(), (dir_ + "/bin/daemon/cups-exec").c_str());
        const std::string pty = dir_ + "/bin/backend/pty";
        WriteFile(
            pty,
            "#!/bin/sh\n[ $# -eq 0 ] && exit 0\nexec cat \"${6:--}\" > \"${DEVICE_URI#pty:}\"\n");
        chmod(pty.c_str(), 0700);
        socket_ = dir_ + "/cups.sock";

        std::string user = "lp", runGroup = "lp", systemGroup = "root";
        if (geteuid() != 0) {
            // Without root the scheduler cannot change its user: it runs as the caller.
            if (const passwd* pw = getpwuid(geteuid()))
                user = pw->pw_name;
            if (const struct group* gr = getgrgid(getegid()))
                runGroup = systemGroup = gr->gr_name;
        }
        WriteFile(dir_ + "/etc/cups-files.conf",
                  "User " + user + "\nGroup " + runGroup + "\nSystemGroup " + systemGroup +
                      "\nServerRoot " + dir_ + "/etc\nStateDir " + dir_ + "/state\nCacheDir " +
                      dir_ + "/cache\nRequestRoot " + dir_ + "/spool\nTempDir " + dir_ +
                      "/spool/tmp\nServerBin " + dir_ + "/bin\nErrorLog " + dir_ +
                      "/log/error_log\nAccessLog " + dir_ + "/log/access_log\nPageLog " + dir_ +
                      "/log/page_log\nPrintcap " + dir_ + "/printcap\nFileDevice Yes\n");
        WriteFile(dir_ + "/etc/cupsd.conf",
                  "LogLevel debug\nListen " + socket_ +
                      "\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                      "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                      "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                      "</Policy>\n");

        const std::string conf = dir_ + "/etc/cupsd.conf";
        const std::string files = dir_ + "/etc/cups-files.conf";
        std::vector<std::string> args = {cupsd, "-f", "-c", conf, "-s", files};
        const std::string out = dir_ + "/log/cupsd.out";
        pid_ = Spawn(args, out);
        if (pid_ <= 0)
            return "cannot start " + cupsd + ": " + std::strerror(errno);
        pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));

        platform::SteadyClock clock;
        const uint64_t deadline = clock.NowMs() + startTimeoutMs;
        while (!Answers()) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return "cupsd ended at start-up (status " + std::to_string(status) + ")\n" + Logs();
            }
            const uint64_t now = clock.NowMs();
            if (now >= deadline) {
                return "cupsd did not answer on " + socket_ + " within " +
                       std::to_string(startTimeoutMs) + " ms\n" + Logs();
            }
            // Wakes early when the scheduler ends; otherwise paces the connect attempts.
            WaitForExit(static_cast<int>(std::min<uint64_t>(deadline - now, 20)));
        }
        const char* old = std::getenv("CUPS_SERVER");
        if (old)
            oldServer_ = old;
        setenv("CUPS_SERVER", socket_.c_str(), 1);
        cupsSetServer(nullptr);  // forget this thread's cached server: read CUPS_SERVER again
        return std::string();
    }

    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            if (!WaitForExit(10000))
                kill(pid_, SIGKILL);
            int status = 0;
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            pid_ = -1;
            if (oldServer_) {
                setenv("CUPS_SERVER", oldServer_->c_str(), 1);
            } else {
                unsetenv("CUPS_SERVER");
            }
            cupsSetServer(nullptr);
        }
        if (pidfd_ >= 0) {
            close(pidfd_);
            pidfd_ = -1;
        }
        if (!dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
            dir_.clear();
        }
    }

    const std::string& Socket() const { return socket_; }

    // Adds an enabled queue through lpadmin with a small PPD whose NickName is driver. Empty on
    // success, else lpadmin's complaint.
    std::string AddQueue(const std::string& name, const std::string& uri,
                         const std::string& driver) {
        const std::string ppd = dir_ + "/ppd-src/" + name + ".ppd";
        WriteFile(ppd, SmallPpd(driver));
        const std::string lpadmin = FindExecutable("lpadmin", {"/usr/sbin", "/usr/bin"});
        if (lpadmin.empty())
            return "lpadmin is not installed";
        const std::string out = dir_ + "/log/lpadmin.out";
        const pid_t pid =
            Spawn({lpadmin, "-h", socket_, "-p", name, "-E", "-v", uri, "-P", ppd}, out);
        int status = -1;
        while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return std::string();
        return "lpadmin -p " + name + " -v " + uri + " failed:\n" + ReadFile(out);
    }

    // Asks the scheduler for a temporary queue, the kind it makes on demand for a network
    // printer (printer-is-temporary true). Empty on success, else the scheduler's answer.
    std::string AddTemporaryQueue(const std::string& name, const std::string& uri) {
        http_t* http = httpConnect2(socket_.c_str(), 0, nullptr, AF_LOCAL, HTTP_ENCRYPTION_NEVER, 1,
                                    10000, nullptr);
        if (!http)
            return "cannot connect to " + socket_;
        ipp_t* request = ippNewRequest(IPP_OP_CUPS_CREATE_LOCAL_PRINTER);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     "ipp://localhost/");
        ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, name.c_str());
        ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, uri.c_str());
        ippDelete(cupsDoRequest(http, request, "/"));
        const ipp_status_t status = cupsLastError();
        const std::string message = cupsLastErrorString();
        httpClose(http);
        if (status <= IPP_STATUS_OK_EVENTS_COMPLETE)
            return std::string();
        return "CUPS-Create-Local-Printer failed: " + message;
    }

    // The scheduler's error log and console output (for failure messages).
    std::string Logs() const {
        return "--- cupsd error_log:\n" + ReadFile(dir_ + "/log/error_log") +
               "--- cupsd output:\n" + ReadFile(dir_ + "/log/cupsd.out");
    }

  private:
    static std::string FindExecutable(const std::string& name,
                                      const std::vector<std::string>& extra) {
        std::vector<std::string> dirs = extra;
        if (const char* path = std::getenv("PATH")) {
            std::string p = path;
            size_t pos = 0;
            while (pos <= p.size()) {
                size_t end = p.find(':', pos);
                if (end == std::string::npos)
                    end = p.size();
                if (end > pos)
                    dirs.push_back(p.substr(pos, end - pos));
                pos = end + 1;
            }
        }
        for (const auto& d : dirs) {
            const std::string candidate = d + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        return std::string();
    }

    static void WriteFile(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }

    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    static std::string SmallPpd(const std::string& nickName) {
        return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
               "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n"
               "*PCFileName: \"NALOTEST.PPD\"\n*Manufacturer: \"Corvane\"\n"
               "*Product: \"(Test)\"\n*ModelName: \"" +
               nickName + "\"\n*ShortNickName: \"" + nickName + "\"\n*NickName: \"" + nickName +
               "\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n"
               "*ColorDevice: False\n*DefaultColorSpace: Gray\n*FileSystem: False\n"
               "*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
               "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n"
               "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
               "*CloseUI: *PageSize\n*DefaultImageableArea: A4\n"
               "*ImageableArea A4/A4: \"0 0 595 842\"\n*DefaultPaperDimension: A4\n"
               "*PaperDimension A4/A4: \"595 842\"\n";
    }

    // Starts a program with stdout and stderr in outFile; the pid, or -1.
    static pid_t Spawn(const std::vector<std::string>& args, const std::string& outFile) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            errno = rc;
            return -1;
        }
        return pid;
    }

    bool Answers() const {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, socket_.c_str(), sizeof addr.sun_path - 1);
        const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        close(fd);
        return ok;
    }

    // True when the scheduler ended within ms (it is not reaped here).
    bool WaitForExit(int ms) const {
        if (pidfd_ >= 0) {
            pollfd p = {pidfd_, POLLIN, 0};
            return poll(&p, 1, ms) > 0;
        }
        // Without a pidfd: look in short pauses, never beyond the bound.
        platform::SteadyClock clock;
        const uint64_t deadline = clock.NowMs() + static_cast<uint64_t>(ms);
        for (;;) {
            siginfo_t info{};
            if (waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == pid_) {
                return true;
            }
            const uint64_t now = clock.NowMs();
            if (now >= deadline)
                return false;
            poll(nullptr, 0, static_cast<int>(std::min<uint64_t>(deadline - now, 20)));
        }
    }

    std::string dir_;
    std::string socket_;
    pid_t pid_ = -1;
    int pidfd_ = -1;
    std::optional<std::string> oldServer_;
};

}  // namespace nalo::testsupport
