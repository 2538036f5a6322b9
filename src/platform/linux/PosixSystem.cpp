// System facts on Linux.
#include "platform/linux/PosixSystem.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>

namespace nalo::platform::linuxbackend {

// Supplies the local time of day, a monotonic millisecond tick and the user's documents folder,
// read from the environment and the XDG user-dirs file.
std::string PosixSystem::TimeOfDay() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[16];
    // Local time as HH:MM:SS, for example 09:05:03. Eight characters and the terminator fit in
    // buf.
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

long PosixSystem::TickCount() {
    timespec ts{};
    // CLOCK_MONOTONIC does not move when the wall clock is set, so differences between two ticks
    // stay valid across clock changes.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long>(ts.tv_sec * 1000L + ts.tv_nsec / 1000000L);
}

// XDG_DOCUMENTS_DIR from ~/.config/user-dirs.dirs, else ~/Documents.
std::string PosixSystem::DocumentsFolder() {
    const char* home = std::getenv("HOME");
    std::string homeDir = home ? home : "";
    const char* cfg = std::getenv("XDG_CONFIG_HOME");
    std::string dirs =
        (cfg && *cfg) ? std::string(cfg) + "/user-dirs.dirs" : homeDir + "/.config/user-dirs.dirs";
    std::ifstream in(dirs);
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DOCUMENTS_DIR=";
        // Only the first line that starts exactly with the key counts; indented or commented lines
        // are passed over.
        if (line.rfind(key, 0) != 0)
            continue;
        std::string v = line.substr(key.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
            v = v.substr(1, v.size() - 2);
        // A leading $HOME is replaced by the HOME value, so "$HOME/Docs" becomes /home/u/Docs.
        // Other variables stay as written.
        if (v.rfind("$HOME", 0) == 0)
            v = homeDir + v.substr(5);
        return v;
    }
    return homeDir.empty() ? std::string() : homeDir + "/Documents";
}

}  // namespace nalo::platform::linuxbackend
