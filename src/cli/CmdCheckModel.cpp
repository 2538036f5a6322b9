// naloctl check-model: the consistency check of model description files, for model authors.
#include <cstdio>

#include "cli/Command.h"
#include "exchange/ModelCheck.h"

namespace nalo::cli {
namespace {

// Any argument longer than one character that starts with '-' is refused before a single file is
// read, so a lone "-" passes through as a file name; after that every file is checked in full even
// when an earlier one had problems.
int Run(const std::vector<std::string>& args) {
    if (args.empty())
        return UsageError("check-model needs at least one model file");
    for (const auto& a : args) {
        if (a.size() > 1 && a[0] == '-')
            return UsageError("check-model: unknown option '" + a + "'");
    }
    // Becomes 1 at the first problem of any file and never goes back to 0; the plain 0 or 1 is the
    // exit status itself.
    int status = 0;
    for (const auto& file : args) {
        for (const auto& p : exchange::CheckModelFile(file)) {
            status = 1;
            // A problem with an empty section concerns the file as a whole and is printed without
            // the section field.
            if (p.section.empty()) {
                std::printf("%s: %s\n", file.c_str(), p.text.c_str());
            } else {
                std::printf("%s: %s: %s\n", file.c_str(), p.section.c_str(), p.text.c_str());
            }
        }
    }
    return status;
}

const CommandRegistration reg{Command{
    "check-model", "check-model FILE...         check model description files for consistency",
    "Checks each model description file: setting sections against [NPA READ SETTING] and\n"
    "[NPA WRITE VALUES] (identifiers, value bytes written and read back, defaults of both\n"
    "regions, fixed values of the number settings), the category tree and the buffer limits.\n"
    "Prints every problem as FILE: SECTION: problem. Exit status 0 when every file is\n"
    "consistent, 1 otherwise.\n",
    Run, "naloctl check-model cfg/*.ini"}};

}  // namespace
}  // namespace nalo::cli
