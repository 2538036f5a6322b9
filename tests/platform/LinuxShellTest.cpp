// The desktop "open" verb: the opener program gets the path as one argument, never through a
// shell, and a missing opener is reported.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/Clock.h"
#include "platform/linux/XdgShell.h"

namespace fs = std::filesystem;
using nalo::platform::SteadyClock;
using nalo::platform::linuxbackend::XdgShell;

namespace {

// Removes the folder on destruction and ignores any removal error.
struct TempDir {
    fs::path path;
    TempDir() {
        char tmpl[] = "/tmp/nalo-shell-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Everything written into the FIFO until its writer closes it (bounded wait).
std::string Drain(int fd) {
    std::string got;
    SteadyClock clock;
    const uint64_t deadline = clock.NowMs() + 10000;
    // On a non-blocking FIFO, a read of 0 can come before any writer has opened it. Only an end
    // seen after data has arrived stops the loop; otherwise it waits until the 10-second deadline.
    bool writerSeen = false;
    while (clock.NowMs() < deadline) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buf[512];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            got.append(buf, static_cast<size_t>(n));
            writerSeen = true;
        } else if (n == 0 && writerSeen) {
            break;
        }
    }
    return got;
}

}  // namespace

TEST(XdgShell, HandsThePathToTheOpenerAsOneArgumentWithoutAShell) {
    TempDir dir;
    const fs::path fifo = dir.path / "args.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The opener writes each argument it got, one per line.
    const fs::path opener = dir.path / "opener";
    // The script opens the FIFO for writing only once the loop starts, and that open finds the
    // reader below already in place.
    std::ofstream(opener) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                          << fifo.string() << "'\n";
    fs::permissions(opener, fs::perms::owner_all);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    XdgShell shell(opener.string());
    // The name holds blanks, command substitution, a semicolon and backticks. A single output line
    // equal to the folder joined with the name shows one argument with no shell expansion.
    const std::string tricky = "help page $(touch pwned) ; `id`.html";
    EXPECT_TRUE(shell.Open(tricky, dir.path.string()));
    EXPECT_EQ(Drain(reader), (dir.path / tricky).string() + "\n");
    EXPECT_FALSE(fs::exists(dir.path / "pwned"));
    // Checked in the working directory too, where an unplanned shell would have run.
    EXPECT_FALSE(fs::exists("pwned"));
    close(reader);
}

TEST(XdgShell, AbsolutePathsAreKeptAndAMissingOpenerIsReported) {
    TempDir dir;
    const fs::path fifo = dir.path / "args.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path opener = dir.path / "opener";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << fifo.string() << "'\n";
    fs::permissions(opener, fs::perms::owner_all);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // An absolute path is passed on unchanged, and the folder argument is not applied.
    EXPECT_TRUE(XdgShell(opener.string()).Open("/usr/share/doc/x.html", "/ignored"));
    EXPECT_EQ(Drain(reader), "/usr/share/doc/x.html");
    close(reader);

    // Both a path to no file and a bare name that names no program make Open return false.
    EXPECT_FALSE(XdgShell((dir.path / "no-such-opener").string()).Open("a.html", "/tmp"));
    EXPECT_FALSE(XdgShell("nalo-no-such-opener-anywhere").Open("a.html", "/tmp"));
}
