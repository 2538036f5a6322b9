// The files a save writes (a command file and offline.npa beside it) and the one rule both save
// commands follow before they write: an existing file is replaced only with --yes, and the
// command file may not be offline.npa itself (the offline packet would overwrite it).
#pragma once

#include <string>

namespace nalo::cli {

struct OutputFiles {
    std::string commandFile;  // absolute, normalised
    std::string offlineFile;  // offline.npa in the same folder
};

// Plans the files for the path given on the command line (relative to the working folder). False
// with a message when the path is empty, a folder, in a folder that does not exist, or names
// offline.npa.
bool PlanCommandFile(const std::string& given, OutputFiles& out, std::string& error);

// kExitDone when nothing would be replaced or yes allows it; otherwise the message on stderr and
// kExitNoAnswer (neither --yes nor --no given) or kExitCannotCreate (--no).
int MayReplace(const OutputFiles& out, bool yes, bool no);

}  // namespace nalo::cli
