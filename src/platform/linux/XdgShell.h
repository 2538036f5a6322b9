// The desktop's "open" verb on Linux: hands a file to xdg-open, which picks the user's program.
#pragma once

#include <string>

#include "platform/Shell.h"

namespace nalo::platform::linuxbackend {

// Runs the opener program (xdg-open by default) with the file as its only argument, detached
// from this process (no shell, so no text in the name is ever interpreted; the opener's own
// child is not waited for and never becomes a zombie). Thread contract: callable from any thread.
class XdgShell final : public Shell {
  public:
    explicit XdgShell(std::string program = "xdg-open") : program_(std::move(program)) {}

    // True when the opener was started; false when it cannot be found or run.
    bool Open(const std::string& file, const std::string& folder) override;

  private:
    std::string program_;
};

}  // namespace nalo::platform::linuxbackend
