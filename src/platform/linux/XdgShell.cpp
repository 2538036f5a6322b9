// Starting xdg-open detached, by fork and exec with an argument vector.
#include "platform/linux/XdgShell.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace nalo::platform::linuxbackend {

namespace {

// The program's full path: as given when it holds a '/', else the first executable on $PATH.
std::string FindProgram(const std::string& program) {
    if (program.find('/') != std::string::npos) {
        return access(program.c_str(), X_OK) == 0 ? program : std::string();
    }
    const char* env = std::getenv("PATH");
    std::string path = env ? env : "/usr/local/bin:/usr/bin:/bin";
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t end = path.find(':', pos);
        if (end == std::string::npos)
            end = path.size();
        // An empty entry means the current folder.
        const std::string candidate =
            (end == pos ? std::string(".") : path.substr(pos, end - pos)) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        pos = end + 1;
    }
    return std::string();
}

}  // namespace

bool XdgShell::Open(const std::string& file, const std::string& folder) {
    const std::string target =
        (folder.empty() || (!file.empty() && file[0] == '/')) ? file : folder + "/" + file;
    const std::string program = FindProgram(program_);
    if (program.empty() || target.empty())
        return false;

    // Everything the children need is prepared before fork: after it, only async-signal-safe
    // calls are made (the process may have other threads).
    std::vector<char*> argv = {const_cast<char*>(program.c_str()),
                               const_cast<char*>(target.c_str()), nullptr};
    int report[2];  // the grandchild writes its exec errno here; close-on-exec means success
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;

    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0) {
        // The middle child starts the opener and ends at once, so the opener is adopted by init.
        setsid();
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            close(report[0]);
            const int devnull = open("/dev/null", O_RDWR);
            if (devnull >= 0) {
                dup2(devnull, STDIN_FILENO);
                dup2(devnull, STDOUT_FILENO);
            }
            execve(argv[0], argv.data(), environ);
            const int e = errno;
            ssize_t ignored = write(report[1], &e, sizeof e);
            (void)ignored;
            _exit(127);
        }
        _exit(grandchild < 0 ? 1 : 0);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int execError = 0;
    ssize_t n;
    do {
        n = read(report[0], &execError, sizeof execError);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

}  // namespace nalo::platform::linuxbackend
