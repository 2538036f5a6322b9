// Where the program finds what ships with it: the model description files, the help pages and its
// own library folder. They are found relative to the program itself, so that both front ends work
// from any working folder:
//   installed as <prefix>/bin/PROGRAM: <prefix>/share/nalo/cfg, <prefix>/share/nalo/help and
//     <prefix>/lib/nalo;
//   run from a build folder (one that holds CMakeCache.txt, the program in its bin/): the source
//     tree's cfg/ and help/, and the build folder's lib/;
//   otherwise: cfg/ and help/ in the working folder, lib/ beside the program's folder.
// The model folder can be named instead (--model-dir DIR, else $NALO_MODEL_DIR).
#pragma once

#include <string>

namespace nalo::app {

struct DataPaths {
    std::string modelDir;  // absolute
    std::string helpDir;   // absolute
    std::string libDir;    // absolute; may not exist
};

// modelDirOverride: the front end's --model-dir (empty: $NALO_MODEL_DIR, else found).
// programPath: the program's own file (empty: the running program, /proc/self/exe).
DataPaths ResolveDataPaths(const std::string& modelDirOverride,
                           const std::string& programPath = std::string());

// The running program's file, empty when it cannot be told.
std::string ProgramPath();

}  // namespace nalo::app
