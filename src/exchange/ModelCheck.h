// Consistency check of a model description file, for model authors and the shipped files' tests:
// every setting section against the NPA templates (identifiers, value bytes both ways, defaults,
// fixed values of the number settings), the tree, and the buffer limits of the readers.
#pragma once

#include <string>
#include <vector>

namespace nalo::exchange {

struct ModelProblem {
    std::string section;  // the section the problem is in (a setting, a tree node, an NPA section)
    std::string text;     // what is wrong, in one line
};

// Checks the file at path. The templates are loaded into a state of the check's own, so the
// process's template tables are neither read nor changed. An empty result means consistent.
std::vector<ModelProblem> CheckModelFile(const std::string& path);

}  // namespace nalo::exchange
