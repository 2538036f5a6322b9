// naloctl save-from-printer FILE.npa: the start-up, then Save as command file: every value the
// printer reported when it reports its values, otherwise only the (here: no) changes.
#include <cstdio>
#include <filesystem>

#include "app/AppSession.h"
#include "app/FrameCommands.h"
#include "cli/Command.h"
#include "cli/TextUserInterface.h"

namespace nalo::cli {
namespace {

int Run(const std::vector<std::string>& args) {
    StartupCommandLine line;
    std::string error;
    if (!ParseStartupCommandLine(args, line, error))
        return UsageError(error);
    if (line.rest.size() != 1)
        return UsageError("save-from-printer needs exactly one FILE.npa");

    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file = fs::absolute(line.rest[0], ec);
    if (ec || file.filename().empty())
        return UsageError("'" + line.rest[0] + "' is not a file path");
    // The save dialog accepts only a path whose folder exists, and asks before it replaces a file.
    if (!fs::is_directory(file.parent_path(), ec)) {
        return UsageError("the folder of '" + file.string() + "' does not exist");
    }
    if (fs::is_directory(file, ec))
        return UsageError("'" + file.string() + "' is a folder");
    if (fs::exists(file, ec) && !(line.answers.yes && *line.answers.yes)) {
        return UsageError("'" + file.string() + "' exists; add --yes to replace it");
    }
    line.answers.commandFile = file.string();

    return RunWithDocument(line, [](app::AppSession& session, TextUserInterface& ui) {
        app::CPrinterDoc& doc = session.Doc();
        std::string path;
        const auto result = app::FrameCommands(doc, ui).SaveAsCommandFile(&path);
        if (!result) {
            std::fprintf(stderr,
                         "naloctl: nothing written: the save folder (CurrentSaveDir) could not be "
                         "read from the registry\n");
            return kExitFailed;
        }
        if (*result != 0)
            return kExitFailed;
        const size_t count =
            doc.connectionMode == 0 ? doc.currentValues.size() : doc.pendingChanges.size();
        std::printf("wrote %s (%zu settings, %s) and %s\n", path.c_str(), count,
                    doc.connectionMode == 0 ? "values read from the printer"
                                            : "values not read back: changes only",
                    (std::filesystem::path(path).parent_path() / "offline.npa").c_str());
        return 0;
    });
}

const CommandRegistration reg{Command{
    "save-from-printer",
    "save-from-printer FILE.npa [--virtual DIR] [--printer KEY]   write a command file",
    "Runs the start-up, then Save as command file: FILE.npa receives one write command per\n"
    "setting the printer reported (or, when the printer cannot report its values, only the\n"
    "changes, so none), and offline.npa beside it the offline packet. An existing FILE is\n"
    "replaced only with --yes.\n"
    "Options: --printer KEY; --yes / --no; --virtual DIR; --state-dir DIR.\n",
    Run}};

}  // namespace
}  // namespace nalo::cli
