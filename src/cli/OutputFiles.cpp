// Planning and guarding the files a save writes.
#include "cli/OutputFiles.h"

#include <filesystem>

#include "cli/ExitCodes.h"
#include "platform/AsciiCase.h"

namespace nalo::cli {

namespace fs = std::filesystem;

namespace {}  // namespace

// Accepts only a path that names a file inside a folder that already exists. Both planned names
// are filled in only when every check passes.
bool PlanCommandFile(const std::string& given, OutputFiles& out, std::string& error) {
    std::error_code ec;
    // The path is made absolute against the working folder and normalised. A path ending in a
    // separator, such as "out/", has an empty file name and is refused below.
    const fs::path path = given.empty() ? fs::path() : fs::absolute(given, ec).lexically_normal();
    if (given.empty() || ec || path.filename().empty()) {
        error = "'" + given + "' is not a file path";
        return false;
    }
    if (fs::is_directory(path, ec)) {
        error = "'" + given + "' is a folder; give a file name such as " +
                (path / "settings.npa").string();
        return false;
    }
    if (!fs::is_directory(path.parent_path(), ec)) {
        error = "the folder " + path.parent_path().string() + " does not exist";
        return false;
    }
    // The comparison ignores letter case, so "OFFLINE.NPA" is refused as well.
    if (nalo::platform::AsciiLower(path.filename().string()) == "offline.npa") {
        error =
            "the command file cannot be named offline.npa: that name is kept for the offline "
            "packet written beside it";
        return false;
    }
    out.commandFile = path.string();
    out.offlineFile = (path.parent_path() / "offline.npa").string();
    return true;
}

int MayReplace(const OutputFiles& out, bool yes, bool no) {
    std::error_code ec;
    std::string existing;
    for (const std::string& file : {out.commandFile, out.offlineFile}) {
        // symlink_status is used so that a link whose target is missing still counts as an
        // existing file.
        if (fs::exists(fs::symlink_status(file, ec)))
            existing += (existing.empty() ? "" : " and ") + file;
    }
    // --no takes precedence over --yes. A replacement goes ahead only with --yes alone.
    if (existing.empty() || (yes && !no))
        return kExitDone;
    if (no)
        return Report(kExitCannotCreate,
                      existing + " exists and --no keeps it; nothing was written");
    return Report(kExitNoAnswer,
                  existing +
                      " exists; add --yes to replace it (or --no to keep it); nothing was "
                      "written");
}

}  // namespace nalo::cli
