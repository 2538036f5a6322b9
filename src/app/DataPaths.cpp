// Finding the model files, help pages and library folder relative to the program.
#include "app/DataPaths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace nalo::app {

namespace fs = std::filesystem;

namespace {

// The error_code overload gives false for a missing or unreadable path instead of throwing.
bool IsDir(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// If absolute() fails, the path as given is used, still normalized. For example, "a/../cfg"
// becomes "cfg".
std::string Absolute(const fs::path& p) {
    std::error_code ec;
    fs::path a = fs::absolute(p, ec);
    return (ec ? p : a).lexically_normal().string();
}

// The source folder a build folder was configured from, read from its CMakeCache.txt; empty
// when the folder is no build folder.
fs::path SourceTreeOf(const fs::path& buildDir) {
    // A missing cache file leaves the stream failed, the loop never runs, and the result is empty.
    std::ifstream cache(buildDir / "CMakeCache.txt");
    const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    std::string line;
    while (std::getline(cache, line)) {
        if (line.compare(0, key.size(), key) == 0)
            return fs::path(line.substr(key.size()));
    }
    return {};
}

}  // namespace

std::string ProgramPath() {
    std::error_code ec;
    // Relies on Linux's /proc; any failure gives an empty path.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

DataPaths ResolveDataPaths(const std::string& modelDirOverride, const std::string& programPath) {
    const fs::path program = programPath.empty() ? fs::path(ProgramPath()) : fs::path(programPath);
    // Two levels up from the program file: /usr/bin/naloctl gives /usr.
    const fs::path top = program.parent_path().parent_path();  // <prefix> or the build folder

    DataPaths paths;
    // The install layout is recognized only by the presence of share/nalo under top.
    if (!program.empty() && IsDir(top / "share" / "nalo")) {
        paths.modelDir = Absolute(top / "share" / "nalo" / "cfg");
        paths.helpDir = Absolute(top / "share" / "nalo" / "help");
        paths.libDir = Absolute(top / "lib" / "nalo");
    } else if (fs::path source = program.empty() ? fs::path() : SourceTreeOf(top);
               !source.empty() && IsDir(source / "cfg")) {
        paths.modelDir = Absolute(source / "cfg");
        paths.helpDir = Absolute(source / "help");
        paths.libDir = Absolute(top / "lib");
    } else {
        // Relative to the working folder at the time of the call.
        paths.modelDir = Absolute("cfg");
        paths.helpDir = Absolute("help");
        // libDir is empty only when the program's own path is unknown.
        paths.libDir = program.empty() ? std::string() : Absolute(top / "lib");
    }

    // Precedence: the explicit override, then a non-empty NALO_MODEL_DIR, then the folder found
    // above.
    std::string chosen = modelDirOverride;
    if (chosen.empty()) {
        const char* env = std::getenv("NALO_MODEL_DIR");
        if (env != nullptr && *env != '\0')
            chosen = env;
    }
    if (!chosen.empty())
        paths.modelDir = Absolute(chosen);
    return paths;
}

}  // namespace nalo::app
