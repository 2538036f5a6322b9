// The desktop shell's "open" verb (help pages in the user's browser).
#pragma once

#include <string>
#include <vector>

namespace nalo::platform {

class Shell {
  public:
    virtual ~Shell() = default;
    // Opens file (relative to folder when not absolute). Returns true when the request was handed
    // on.
    virtual bool Open(const std::string& file, const std::string& folder) = 0;
};

// Records what would have been opened (virtual machine, tests).
class RecordingShell final : public Shell {
  public:
    bool Open(const std::string& file, const std::string& folder) override {
        opened.push_back(folder.empty() ? file : folder + "/" + file);
        return true;
    }
    std::vector<std::string> opened;
};

}  // namespace nalo::platform
