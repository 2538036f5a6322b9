// Parallel-port delivery to /dev/lpN stand-ins, the temporary folder, and the platform assembly.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>

#include "platform/Clock.h"
#include "platform/linux/LinuxFiles.h"
#include "platform/linux/LinuxPlatform.h"

namespace fs = std::filesystem;
using nalo::platform::SteadyClock;
using nalo::platform::linuxbackend::LinuxFiles;

namespace {

// Removes the folder and its contents on destruction, and the error_code keeps a failed removal
// from throwing.
struct TempDir {
    fs::path path;
    TempDir() {
        char tmpl[] = "/tmp/nalo-files-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// Sets an environment variable for the scope, restoring the old value afterwards.
class ScopedEnv {
  public:
    // Saves the old value before changing it, and a null value unsets the variable. Nested
    // instances undo in reverse order of creation.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

// Given the folder as device root, LPT1 maps to lp0 and LPT3 to lp2.
TEST(LinuxFiles, CopyToLptNWritesTheFileToTheNodeLpNMinusOneInOrder) {
    TempDir dev;
    // Regular files stand in for the device nodes.
    WriteAll(dev.path / "lp0", "");
    WriteAll(dev.path / "lp2", "");
    // The explicit length keeps the embedded zero byte, and the commands carry 0x00, 0xFF and CR
    // LF. An exact match on lp0 therefore shows a byte-for-byte copy with no text translation. lp0
    // equals offline followed by commands, so the second copy landed after the first.
    const std::string offline("\xA5\x00\x03\x10\x01\x01", 6);
    const std::string commands(std::string("\x00\xFF\r\n", 4) + std::string(10000, 'c'));
    WriteAll(dev.path / "offline.npa", offline);
    WriteAll(dev.path / "LPT33.tmp", commands);

    LinuxFiles files(dev.path.string());
    EXPECT_EQ(files.CopyToPort((dev.path / "offline.npa").string(), "LPT1"), 0);
    EXPECT_EQ(files.CopyToPort((dev.path / "LPT33.tmp").string(), "LPT1"), 0);
    EXPECT_EQ(ReadAll(dev.path / "lp0"), offline + commands);
    EXPECT_EQ(files.CopyToPort((dev.path / "offline.npa").string(), "LPT3"), 0);
    EXPECT_EQ(ReadAll(dev.path / "lp2"), offline);
}

TEST(LinuxFiles, CopyFailuresAreErrorCodesNeverWaits) {
    TempDir dev;
    WriteAll(dev.path / "lp0", "");
    WriteAll(dev.path / "job", "bytes");
    LinuxFiles files(dev.path.string());
    const std::string job = (dev.path / "job").string();

    struct Row {
        const char* port;
        int error;
    } const rows[] = {
        {"LPT2", ENOENT},  // no /dev/lp1: nothing is created in the device folder
        {"LPT0", EINVAL}, {"LPT", EINVAL},    {"lpt1", EINVAL},
        {"LPTx", EINVAL}, {"USB001", EINVAL}, {"LPT1:", EINVAL},
    };
    // Only "LPT" followed by a positive decimal number, and nothing else, is a valid port. A valid
    // port whose node is absent gives ENOENT instead.
    for (const auto& r : rows) {
        EXPECT_EQ(files.CopyToPort(job, r.port), r.error) << r.port;
    }
    // The ENOENT case did not create the missing node.
    EXPECT_FALSE(fs::exists(dev.path / "lp1"));
    // A missing source file gives ENOENT and leaves the port node untouched.
    EXPECT_EQ(files.CopyToPort((dev.path / "missing").string(), "LPT1"), ENOENT);
    EXPECT_EQ(ReadAll(dev.path / "lp0"), "");

    // A port nobody reads from (a FIFO without a reader) fails at once instead of hanging.
    ASSERT_EQ(mkfifo((dev.path / "lp3").c_str(), 0600), 0);
    // LPT4 maps to lp3, a FIFO with no reader. ENXIO is what a non-blocking open for writing
    // returns on such a FIFO.
    EXPECT_EQ(files.CopyToPort(job, "LPT4"), ENXIO);
}

TEST(LinuxFiles, CopyToAPortThatIsReadWaitsForItsReader) {
    TempDir dev;
    ASSERT_EQ(mkfifo((dev.path / "lp0").c_str(), 0600), 0);
    // More than a FIFO holds, so the copy has to wait for the reader at least once.
    const std::string payload(300000, 'p');
    WriteAll(dev.path / "job", payload);
    // Non-blocking, so this open returns at once without a writer, and the FIFO has a reader
    // before the copy starts.
    const int reader = open((dev.path / "lp0").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    LinuxFiles files(dev.path.string());
    auto copy = std::async(std::launch::async,
                           [&] { return files.CopyToPort((dev.path / "job").string(), "LPT1"); });
    std::string got;
    SteadyClock clock;
    const uint64_t deadline = clock.NowMs() + 10000;
    // Reads until every byte has arrived or 10 seconds have passed. The 100 ms poll lets the
    // deadline be checked between reads.
    while (got.size() < payload.size() && clock.NowMs() < deadline) {
        pollfd p = {reader, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buf[65536];
        const ssize_t n = read(reader, buf, sizeof buf);
        if (n > 0)
            got.append(buf, static_cast<size_t>(n));
    }
    // The bounded wait turns a hung copy into a test failure instead of a hang.
    ASSERT_EQ(copy.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(copy.get(), 0);
    EXPECT_EQ(got.size(), payload.size());
    EXPECT_EQ(got, payload);
    close(reader);
}

// The trailing slash is dropped, so "/var/tmp/nalo/" gives "/var/tmp/nalo". An unset or empty
// TMPDIR both fall back to /tmp.
TEST(LinuxFiles, TemporaryFolderIsTmpdirElseTmp) {
    LinuxFiles files;
    {
        ScopedEnv env("TMPDIR", "/var/tmp/nalo/");
        EXPECT_EQ(files.TempDirectory(), "/var/tmp/nalo");
    }
    {
        ScopedEnv env("TMPDIR", nullptr);
        EXPECT_EQ(files.TempDirectory(), "/tmp");
    }
    {
        ScopedEnv env("TMPDIR", "");
        EXPECT_EQ(files.TempDirectory(), "/tmp");
    }
}

// The roots are read from the environment when called. The registry file and the log are placed
// inside the given state folder.
TEST(LinuxPlatform, AssemblesEveryServiceWithTheStateDirectoryAndRootsFromTheEnvironment) {
    ScopedEnv sys("NALO_SYSFS_ROOT", "/tmp/fake-sys");
    ScopedEnv dev("NALO_DEV_ROOT", "/tmp/fake-dev");
    EXPECT_EQ(nalo::platform::linuxbackend::SysfsRoot(), "/tmp/fake-sys");
    EXPECT_EQ(nalo::platform::linuxbackend::DevRoot(), "/tmp/fake-dev");
    const auto p = nalo::platform::linuxbackend::MakePlatform("/tmp/nalo-state");
    EXPECT_NE(p.clock, nullptr);
    EXPECT_NE(p.registry, nullptr);
    EXPECT_NE(p.usb, nullptr);
    EXPECT_NE(p.files, nullptr);
    EXPECT_NE(p.system, nullptr);
    EXPECT_NE(p.spooler, nullptr);
    EXPECT_NE(p.shell, nullptr);
    EXPECT_EQ(p.registry->FilePath(), "/tmp/nalo-state/registry.reg");
    EXPECT_EQ(p.logPath, "/tmp/nalo-state/CorSlc32.log");
    EXPECT_EQ(p.stateDir, "/tmp/nalo-state");
    EXPECT_FALSE(p.usb->UsesRegistryDeviceClasses());
    // The parallel port goes to the device root from the environment.
    EXPECT_EQ(p.files->CopyToPort("/nonexistent-job", "LPT1"), ENOENT);

    // These restore in reverse order on exit, so the outer overrides and then the original values
    // come back. Inside this scope both roots fall back to /sys and /dev.
    ScopedEnv unset1("NALO_SYSFS_ROOT", nullptr);
    ScopedEnv unset2("NALO_DEV_ROOT", nullptr);
    EXPECT_EQ(nalo::platform::linuxbackend::SysfsRoot(), "/sys");
    EXPECT_EQ(nalo::platform::linuxbackend::DevRoot(), "/dev");
}
