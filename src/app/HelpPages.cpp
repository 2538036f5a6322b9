// Opening the shipped help pages.
#include "app/HelpPages.h"

#include <unistd.h>

#include "model/Messages.h"
#include "platform/Platform.h"

namespace nalo::app {

namespace {
// False when the platform has no shell, as well as when the shell fails to open the page.
bool Open(const std::string& file, const std::string& folder) {
    platform::Shell* shell = platform::Current().shell;
    return shell != nullptr && shell->Open(file, folder);
}
}  // namespace

bool OpenTroubleshootingPage() {
    // With a help folder configured, trbls.html is opened there; otherwise the page is looked for
    // in the working folder.
    if (const std::string& help = platform::Current().helpDir; !help.empty())
        return Open("trbls.html", help);
    char cwd[4096];
    // A failed getcwd leaves folder null, and an empty folder is passed instead.
    const char* folder = ::getcwd(cwd, sizeof cwd);
    return Open(model::msg::kTroubleshootingPage, folder != nullptr ? folder : "");
}

bool OpenUtilityHelp(const std::string& programPath) {
    // The folder is everything before the last slash; a path with no slash gives an empty folder.
    const size_t slash = programPath.rfind('/');
    return Open(model::msg::kUtilityHelpPage,
                slash == std::string::npos ? std::string() : programPath.substr(0, slash));
}

}  // namespace nalo::app
