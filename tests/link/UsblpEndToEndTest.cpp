// End to end over the Linux USB backend: nalo-virtual-printer serves a virtual printer on a pty in
// a fake USB printer driver tree, and the bus and the link talk to it as to a printer on the desk.
// The printer's wire log is the oracle for what went over the line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <vector>

#include "link/Slc.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/Registry.h"
#include "platform/linux/LinuxFiles.h"
#include "platform/linux/PosixSystem.h"
#include "platform/linux/UsblpBus.h"
#include "support/FakeUsblpTree.h"
#include "support/PrinterDaemon.h"

namespace fs = std::filesystem;
using nalo::platform::FakeClock;
using nalo::platform::SteadyClock;
using nalo::platform::UsbInterfaceClass;
using nalo::platform::UsbPipe;
using nalo::platform::linuxbackend::UsblpBus;
using nalo::testsupport::FakeUsblpTree;
using nalo::testsupport::PrinterDaemon;
using nalo::testsupport::WireLines;

namespace {

// What DefaultDeviceId gives for the shipped Q380 family.
const char* const kQ380Id = "MFG:Corvane;CMD:NPAP,PCL,PJL;MODEL:Corvane Q380;CLS:PRINTER;";

size_t Count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string out;
    char b[4];
    for (uint8_t v : bytes) {
        std::snprintf(b, sizeof b, out.empty() ? "%02X" : " %02X", v);
        out += b;
    }
    return out;
}

// Reads until count bytes came (the printer answers in pieces of its own choosing).
std::vector<uint8_t> ReadBytes(UsbPipe& pipe, size_t count) {
    std::vector<uint8_t> got;
    uint8_t buffer[32];
    while (got.size() < count) {
        const long n = pipe.Read(buffer, sizeof buffer);
        if (n <= 0)
            break;
        got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

const std::vector<uint8_t> kStartPacket = {0xA5, 0x00, 0x10, 0x80, 0xA4, 0x5B, 0xA4,
                                           0x5B, 0x10, 0xEF, 0xA4, 0x5B, 0x11, 0xEE,
                                           0x00, 0xFF, 0x13, 0xEC, 0x2E};
// Model query: A5, length 00 06, flags 50 (response requested), command E0, data EB 00 00 B2.
const std::vector<uint8_t> kModelQuery = {0xA5, 0x00, 0x06, 0x50, 0xE0, 0xEB, 0x00, 0x00, 0xB2};
// Its reply: A5, length 00 07, flags 40, command E0, data EB 00 00 B2, model code 'F' (46).
const std::vector<uint8_t> kModelReply = {0xA5, 0x00, 0x07, 0x40, 0xE0,
                                          0xEB, 0x00, 0x00, 0xB2, 0x46};

}  // namespace

TEST(UsblpEndToEnd, TheBusFindsAndTalksToTheDaemonsPrinterUntilItIsUnplugged) {
    FakeUsblpTree tree;
    const std::string vm = tree.Root() + "/vm";
    PrinterDaemon daemon;
    ASSERT_EQ(daemon.Start(tree, 0, "ABC123", vm), "");

    UsblpBus bus(tree.Sys(), tree.Dev(), [](const std::string& port) {
        return port == "USB001" ? std::optional<std::string>("usb://Corvane/Q380?serial=ABC123")
                                : std::nullopt;
    });
    ASSERT_EQ(bus.EnumerateInterface(UsbInterfaceClass::Device, 0), tree.NodePath(0));
    EXPECT_EQ(bus.EnumerateInterface(UsbInterfaceClass::Device, 1), std::nullopt);
    EXPECT_TRUE(bus.CanOpen(tree.NodePath(0)));
    const auto id = bus.DeviceIdRequest(tree.NodePath(0), 4096);
    ASSERT_TRUE(id.has_value());
    const std::string text = kQ380Id;
    EXPECT_EQ((*id)[1], text.size() + 2);
    EXPECT_EQ(std::string(id->begin() + 2, id->end()), text);
    EXPECT_EQ(bus.DirectSerialNumber(tree.NodePath(0)), "ABC123");
    EXPECT_EQ(bus.PortSymbolicName("USB001"), tree.NodePath(0));

    // Twice, closing the pipes in between: closing the node must not hang the line up.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        int error = 0;
        auto out = bus.OpenPipe(tree.NodePath(0), "PIPE00", &error);
        auto in = bus.OpenPipe(tree.NodePath(0), "PIPE01", &error);
        ASSERT_TRUE(out && in) << error;
        size_t written = 0;
        ASSERT_EQ(out->Write(kStartPacket.data(), kStartPacket.size(), &written), 0);
        ASSERT_EQ(out->Write(kModelQuery.data(), kModelQuery.size(), &written), 0);
        EXPECT_EQ(Hex(ReadBytes(*in, kModelReply.size())), Hex(kModelReply));
    }
    const auto lines = WireLines(vm, "USB001");
    EXPECT_EQ(Count(lines, "recv " + Hex(kStartPacket) + " (start)"), 2u);
    EXPECT_EQ(Count(lines, "recv " + Hex(kModelQuery)), 2u);
    EXPECT_EQ(Count(lines, "send " + Hex(kModelReply)), 2u);

    // Unplugged while a read waits: the read fails with ENODEV, the node is gone.
    int error = 0;
    auto in = bus.OpenPipe(tree.NodePath(0), "PIPE01", &error);
    ASSERT_TRUE(in);
    auto pending = std::async(std::launch::async, [&] {
        uint8_t buffer[32];
        return in->Read(buffer, sizeof buffer);
    });
    EXPECT_EQ(daemon.Stop(), 0);
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(pending.get(), -ENODEV);
    in.reset();
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree.NodePath(0))));
    EXPECT_EQ(bus.EnumerateInterface(UsbInterfaceClass::Device, 0), std::nullopt);
    EXPECT_FALSE(bus.CanOpen(tree.NodePath(0)));
}

TEST(UsblpEndToEnd, TheLinkTalksToTheRightOneOfTwoIdenticalPrinters) {
    FakeUsblpTree tree;
    const std::string vmA = tree.Root() + "/vmA";
    const std::string vmB = tree.Root() + "/vmB";
    PrinterDaemon printerA, printerB;
    ASSERT_EQ(printerA.Start(tree, 0, "AAA111", vmA), "");
    ASSERT_EQ(printerB.Start(tree, 1, "BBB222", vmB), "");

    // The queues' URIs number the ports the other way round from the driver's numbers.
    const std::map<std::string, std::string> queues = {
        {"USB001", "usb://Corvane/Q380?serial=BBB222"},
        {"USB002", "usb://Corvane/Q380?serial=AAA111"},
    };
    UsblpBus bus(tree.Sys(), tree.Dev(), [&](const std::string& port) {
        auto it = queues.find(port);
        return it == queues.end() ? std::nullopt : std::optional<std::string>(it->second);
    });
    // Replies come from another process: the link's reader holds the fake clock while it waits on
    // the device node, so a reply is always waited for.
    FakeClock clock;
    nalo::platform::Registry registry(tree.Root() + "/registry.reg");
    nalo::platform::linuxbackend::LinuxFiles files(tree.Dev());
    nalo::platform::linuxbackend::PosixSystem system;
    nalo::platform::RecordingShell shell;
    nalo::platform::Platform context;
    context.clock = &clock;
    context.registry = &registry;
    context.usb = &bus;
    context.files = &files;
    context.system = &system;
    context.shell = &shell;
    context.stateDir = tree.Root();
    context.logPath = tree.Root() + "/CorSlc32.log";
    nalo::platform::PlatformScope scope(context);
    nalo::link::SlcResetForTests();

    const std::string modelQuery = "recv " + Hex(kModelQuery);
    const char* const ports[] = {"USB001", "USB002"};
    for (const char* port : ports) {
        SCOPED_TRACE(port);
        ASSERT_EQ(nalo::link::SlcOpenPort(port), nalo::link::SLC_OK);
        uint8_t reply[64];
        uint32_t replyLength = sizeof reply;
        EXPECT_EQ(nalo::link::SlcSendCommand(port, kModelQuery.data(),
                                             static_cast<uint16_t>(kModelQuery.size()), reply,
                                             &replyLength),
                  nalo::link::SLC_OK);
        EXPECT_EQ(Hex(std::vector<uint8_t>(reply, reply + replyLength)), Hex(kModelReply));
        EXPECT_EQ(nalo::link::SlcClosePort(port), nalo::link::SLC_OK);
        // The conversation went to the queue's printer only: B for USB001, then A for USB002.
        const auto linesA = WireLines(vmA, "USB001");
        const auto linesB = WireLines(vmB, "USB002");
        const bool toB = std::string(port) == "USB001";
        EXPECT_EQ(Count(linesB, modelQuery), 1u);
        EXPECT_EQ(Count(linesA, modelQuery), toB ? 0u : 1u);
    }
    nalo::link::SlcShutdown();
    nalo::link::SlcResetForTests();
    EXPECT_EQ(printerA.Stop(), 0);
    EXPECT_EQ(printerB.Stop(), 0);
}
