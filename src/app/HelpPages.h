// The help pages that ship beside the program, opened in the user's browser through the shell.
#pragma once

#include <string>

namespace nalo::app {

// "trbls.html" relative to the current folder (the read-back notice's Help button).
bool OpenTroubleshootingPage();
// "index.html" in the program's own folder (Utility help); programPath is the program file.
bool OpenUtilityHelp(const std::string& programPath);

}  // namespace nalo::app
