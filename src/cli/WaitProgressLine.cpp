// A progress line rewritten in place and cleared when the wait is over.
#include "cli/WaitProgressLine.h"

#include <unistd.h>

#include <cstdio>

#include "platform/WaitProgress.h"

namespace nalo::cli {

std::string WaitProgressText(const std::string& what, uint32_t elapsedMs) {
    return what + " ... " + std::to_string(elapsedMs / 1000) + "s";
}

void ShowWaitsOnTerminal() {
    if (::isatty(STDERR_FILENO) != 1)
        return;
    platform::SetWaitReporter([](const std::string& what, uint32_t elapsedMs, uint32_t, bool done) {
        // Carriage return and erase-line: the line is redrawn in place, and cleared at the
        // end so the command's own output follows on a clean line.
        if (done)
            std::fprintf(stderr, "\r\033[K");
        else
            std::fprintf(stderr, "\r\033[K%s", WaitProgressText(what, elapsedMs).c_str());
        std::fflush(stderr);
    });
}

}  // namespace nalo::cli
