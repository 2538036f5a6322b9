// The USB printer pipes over a device node, with a pty playing the printer's node: the shared
// descriptor, reads and writes both ways, Cancel, an unplugged printer and a busy node.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <thread>

#include "platform/Clock.h"
#include "platform/linux/UsblpBus.h"
#include "support/FakeUsblpTree.h"

using nalo::platform::SteadyClock;
using nalo::platform::UsbPipe;
using nalo::platform::linuxbackend::OpenDeviceFn;
using nalo::platform::linuxbackend::UsblpBus;
using nalo::testsupport::FakeUsblpTree;
using nalo::testsupport::LinkFakeUsblpNode;
using nalo::testsupport::PtyNode;

namespace {

const char* const kQ380 = "MFG:Corvane;CMD:PCL,NPAP;MDL:Q380;CLS:PRINTER;";

// Opens device nodes the way the kernel driver allows: one open of a node at a time, EBUSY for
// any other while that descriptor is still open. Also counts the real opens.
struct ExclusiveOpener {
    std::map<std::string, int> held;  // node path -> descriptor handed out last
    int opens = 0;

    static bool SameFile(int fd, const std::string& path) {
        struct stat a {
        }, b{};
        return fstat(fd, &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
               a.st_ino == b.st_ino;
    }
    int Open(const char* path, int flags) {
        auto it = held.find(path);
        if (it != held.end() && SameFile(it->second, path)) {
            errno = EBUSY;
            return -1;
        }
        const int fd = ::open(path, flags);
        if (fd >= 0) {
            held[path] = fd;
            ++opens;
        }
        return fd;
    }
};

struct PtyPrinter {
    FakeUsblpTree tree;
    PtyNode pty;
    std::shared_ptr<ExclusiveOpener> opener = std::make_shared<ExclusiveOpener>();
    std::unique_ptr<UsblpBus> bus;

    PtyPrinter() {
        const std::string error = pty.Open();
        EXPECT_EQ(error, "");
        tree.AddPrinter(0, kQ380, "ABC123");
        LinkFakeUsblpNode(tree.Dev(), 0, pty.SlaveName());
        auto o = opener;
        bus = std::make_unique<UsblpBus>(
            tree.Sys(), tree.Dev(), nullptr,
            [o](const char* path, int flags) { return o->Open(path, flags); });
    }
    std::string Node() const { return tree.NodePath(0); }

    // What the printer received, read from its side of the line (bounded wait).
    std::string Receive(size_t count) {
        std::string got;
        SteadyClock clock;
        const uint64_t deadline = clock.NowMs() + 5000;
        while (got.size() < count && clock.NowMs() < deadline) {
            pollfd p = {pty.Master(), POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            char buf[256];
            const ssize_t n = read(pty.Master(), buf, sizeof buf);
            if (n > 0)
                got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }
    void Send(const std::string& bytes) {
        ASSERT_EQ(write(pty.Master(), bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }
};

// Whether the thread with this id is asleep in the kernel (state S in /proc).
bool Sleeping(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S';
}

// Waits (bounded) until the thread is blocked, so a following Cancel hits a pending call.
void AwaitBlocked(const std::atomic<pid_t>& tid) {
    SteadyClock clock;
    const uint64_t deadline = clock.NowMs() + 5000;
    while (clock.NowMs() < deadline) {
        const pid_t t = tid.load();
        if (t != 0 && Sleeping(t))
            return;
        std::this_thread::yield();
    }
    ADD_FAILURE() << "the thread never blocked";
}

pid_t CurrentTid() {
    return static_cast<pid_t>(syscall(SYS_gettid));
}

std::string Bytes(const uint8_t* data, long n) {
    return std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(n));
}

}  // namespace

TEST(UsblpPipes, BothPipesShareOneDescriptorAndCarryBytesBothWays) {
    PtyPrinter printer;
    int error = -1;
    auto writePipe = printer.bus->OpenPipe(printer.Node(), "PIPE00", &error);
    ASSERT_NE(writePipe, nullptr) << error;
    // The driver would refuse a second open of the node: only sharing makes this work.
    auto readPipe = printer.bus->OpenPipe(printer.Node(), "PIPE01", &error);
    ASSERT_NE(readPipe, nullptr) << error;
    EXPECT_EQ(printer.opener->opens, 1);
    // The node is ours while the pipes are open: the open test still passes.
    EXPECT_TRUE(printer.bus->CanOpen(printer.Node()));

    // NPA start packet out on PIPE00.
    const uint8_t start[] = {0xA5, 0x00, 0x10, 0x80, 0xA4, 0x5B, 0xA4, 0x5B, 0x10, 0xEF,
                             0xA4, 0x5B, 0x11, 0xEE, 0x00, 0xFF, 0x13, 0xEC, 0x2E};
    size_t written = 0;
    EXPECT_EQ(writePipe->Write(start, sizeof start, &written), 0);
    EXPECT_EQ(written, sizeof start);
    EXPECT_EQ(printer.Receive(sizeof start), Bytes(start, sizeof start));

    // A reply in on PIPE01: A5, length 00 03, flags 00, command 01, data 00 (raw bytes, 0x0D and
    // 0x0A included, must pass untranslated).
    const std::string reply("\xA5\x00\x03\x00\x01\x0D\x0A", 7);
    printer.Send(reply);
    uint8_t buffer[32];
    std::string got;
    while (got.size() < reply.size()) {
        const long n = readPipe->Read(buffer, sizeof buffer);
        ASSERT_GT(n, 0);
        got += Bytes(buffer, n);
    }
    EXPECT_EQ(got, reply);

    // Reads return at most what was asked for.
    printer.Send(std::string(40, '\x55'));
    const long n = readPipe->Read(buffer, 8);
    EXPECT_EQ(n, 8);

    // The descriptor lives until the last pipe closes, then the node can be opened afresh.
    const int fd = printer.opener->held[printer.Node()];
    writePipe.reset();
    EXPECT_NE(fcntl(fd, F_GETFD), -1);
    readPipe.reset();
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    EXPECT_TRUE(printer.bus->CanOpen(printer.Node()));
    auto again = printer.bus->OpenPipe(printer.Node(), "PIPE01", &error);
    EXPECT_NE(again, nullptr);

    EXPECT_EQ(printer.bus->OpenPipe(printer.Node(), "PIPE02", &error), nullptr);
    EXPECT_EQ(error, EINVAL);
}

TEST(UsblpPipes, CancelEndsAPendingReadAtOnceAndEveryLaterOne) {
    PtyPrinter printer;
    int error = 0;
    auto writePipe = printer.bus->OpenPipe(printer.Node(), "PIPE00", &error);
    auto readPipe = printer.bus->OpenPipe(printer.Node(), "PIPE01", &error);
    ASSERT_TRUE(writePipe && readPipe);

    std::atomic<pid_t> tid{0};
    auto pending = std::async(std::launch::async, [&] {
        tid = CurrentTid();
        uint8_t buffer[32];
        return readPipe->Read(buffer, sizeof buffer);  // the printer says nothing
    });
    AwaitBlocked(tid);
    readPipe->Cancel();
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(pending.get(), -ECANCELED);

    uint8_t buffer[4];
    printer.Send("late");
    EXPECT_EQ(readPipe->Read(buffer, sizeof buffer), -ECANCELED);
    // The other pipe of the node is not touched by it.
    size_t written = 0;
    const uint8_t byte = 0x42;
    EXPECT_EQ(writePipe->Write(&byte, 1, &written), 0);
    EXPECT_EQ(printer.Receive(1), "\x42");
}

TEST(UsblpPipes, CancelEndsAWriteThePrinterDoesNotTake) {
    PtyPrinter printer;
    int error = 0;
    auto writePipe = printer.bus->OpenPipe(printer.Node(), "PIPE00", &error);
    ASSERT_TRUE(writePipe);
    // The printer reads nothing, so the line fills up and the write must wait.
    const std::vector<uint8_t> big(1 << 20, 0x5A);
    std::atomic<pid_t> tid{0};
    size_t written = 0;
    auto pending = std::async(std::launch::async, [&] {
        tid = CurrentTid();
        return writePipe->Write(big.data(), big.size(), &written);
    });
    AwaitBlocked(tid);
    writePipe->Cancel();
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(pending.get(), ECANCELED);
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, big.size());
}

TEST(UsblpPipes, UnpluggedPrinterFailsWithEnodevAndItsVanishedNodeCannotBeOpened) {
    PtyPrinter printer;
    int error = 0;
    auto writePipe = printer.bus->OpenPipe(printer.Node(), "PIPE00", &error);
    auto readPipe = printer.bus->OpenPipe(printer.Node(), "PIPE01", &error);
    ASSERT_TRUE(writePipe && readPipe);

    std::atomic<pid_t> tid{0};
    auto pending = std::async(std::launch::async, [&] {
        tid = CurrentTid();
        uint8_t buffer[32];
        return readPipe->Read(buffer, sizeof buffer);
    });
    AwaitBlocked(tid);
    // Unplugged: the node's other side goes and the driver removes the node.
    printer.pty.CloseMaster();
    std::filesystem::remove(printer.Node());
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(pending.get(), -ENODEV);

    uint8_t buffer[32];
    EXPECT_EQ(readPipe->Read(buffer, sizeof buffer), -ENODEV);
    size_t written = 99;
    const uint8_t byte = 0x42;
    EXPECT_EQ(writePipe->Write(&byte, 1, &written), ENODEV);
    EXPECT_EQ(written, 0u);

    writePipe.reset();
    readPipe.reset();
    EXPECT_FALSE(printer.bus->CanOpen(printer.Node()));
    EXPECT_EQ(printer.bus->OpenPipe(printer.Node(), "PIPE00", &error), nullptr);
    EXPECT_EQ(error, ENOENT);
}

TEST(UsblpPipes, NodeHeldBySomeoneElseIsBusyUntilTheyLetGo) {
    PtyPrinter printer;
    // Someone else (the CUPS backend printing a job) has the node open.
    const int other = printer.opener->Open(printer.Node().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    EXPECT_FALSE(printer.bus->CanOpen(printer.Node()));
    int error = 0;
    EXPECT_EQ(printer.bus->OpenPipe(printer.Node(), "PIPE00", &error), nullptr);
    EXPECT_EQ(error, EBUSY);
    EXPECT_EQ(printer.bus->OpenPipe(printer.Node(), "PIPE01", &error), nullptr);
    EXPECT_EQ(error, EBUSY);

    close(other);
    EXPECT_TRUE(printer.bus->CanOpen(printer.Node()));
    auto pipe = printer.bus->OpenPipe(printer.Node(), "PIPE01", &error);
    EXPECT_NE(pipe, nullptr) << error;
}
