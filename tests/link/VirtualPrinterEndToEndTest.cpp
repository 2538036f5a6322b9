// The link against the simulated machine's virtual printers: what the printer received (its wire
// record, the oracle) and what the link made of the answers, for USB, parallel and file ports.
#include <gtest/gtest.h>

#include <memory>

#include "link/LinkFakes.h"
#include "link/LinkState.h"
#include "link/Slc.h"
#include "link/UsbReader.h"
#include "platform/Platform.h"
#include "sim/VirtualMachine.h"

namespace nalo::link::testing {
namespace {

// NPA start: A5 | len 0010 | flags 80 | cmd A4 | 14 data bytes.
const Bytes kStart = Hex("A5 0010 80 A4 5BA4 5B10 EFA4 5B11 EE00 FF13 EC2E");
// Model query: A5 | len 0006 | flags 50 | cmd E0 | EB 00 00 B2.
const Bytes kModelQuery = Hex("A5 0006 50 E0 EB00 00B2");
// Offline conversation on USB.
const Bytes kRegister = Hex("A5 0004 50 E0 0340");
const Bytes kDeregister = Hex("A5 0004 50 E0 0300");
const Bytes kUsbOffline = Hex("A5 0006 50 E0 E70C 01 00");
const Bytes kUsbOnline = Hex("A5 0006 50 E0 E70C 00 00");
// File forms, and a settings command as it lands in a file (flags 0x50 -> 0x40).
const Bytes kFileOffline = Hex("A5 0006 40 E0 E70C 01 00");
const Bytes kFileOnline = Hex("A5 0006 40 E0 E70C 00 00");
const Bytes kPreparatory50 = Hex("A5 0006 50 03 0420 2020");
const Bytes kPreparatory40 = Hex("A5 0006 40 03 0420 2020");

class VirtualMachineLink : public ::testing::Test {
  protected:
    void SetUp() override { SlcResetForTests(); }
    void TearDown() override {
        SlcResetForTests();
        scope_.reset();
        vm_.reset();
    }

    void Boot(bool usb = true, bool parallel = false) {
        sim::VirtualMachineDescription machine;
        const std::string model = std::string(NALO_SOURCE_DIR) + "/cfg/corvane_q380.ini";
        if (usb) {
            sim::UsbPrinterDescription printer;
            printer.modelFile = model;
            printer.serial = "ABC123";
            machine.usb.push_back(printer);
        }
        if (parallel)
            machine.parallel.push_back({"LPT1", model});
        std::string error;
        ASSERT_TRUE(sim::CreateVirtualMachine(dir_.File("vm"), machine, &error)) << error;
        vm_ = sim::VirtualMachine::Open(dir_.File("vm"), &clock_, &error);
        ASSERT_NE(vm_, nullptr) << error;
        scope_ = std::make_unique<platform::PlatformScope>(vm_->Context());
    }
    std::shared_ptr<sim::VirtualPrinter> Printer() { return vm_->Printer("USB001"); }
    void SetFaults(uint32_t faults) {
        sim::PrinterBehaviour b = Printer()->Behaviour();
        b.faults = faults;
        Printer()->SetBehaviour(b);
    }
    int Query(uint8_t* reply, uint32_t* length) {
        return SlcSendCommand("USB001", kModelQuery.data(),
                              static_cast<uint16_t>(kModelQuery.size()), reply, length);
    }
    std::vector<Bytes> Wire() {
        std::vector<Bytes> packets;
        for (const sim::StreamItem& item : Printer()->WireRecord())
            packets.push_back(item.bytes);
        return packets;
    }

    TempDir dir_;
    platform::FakeClock clock_;
    std::unique_ptr<sim::VirtualMachine> vm_;
    std::unique_ptr<platform::PlatformScope> scope_;
};

TEST_F(VirtualMachineLink, UsbQueryReachesThePrinterAndItsReplyComesBack) {
    Boot();
    ASSERT_EQ(SlcOpenPort("USB001"), SLC_OK);
    uint8_t reply[64];
    uint32_t length = sizeof reply;
    ASSERT_EQ(Query(reply, &length), SLC_OK);
    // Reply: A5 | len 0007 | flags 40 | cmd E0 | EB 00 00 B2 | model code.
    ASSERT_EQ(length, 10u);
    EXPECT_EQ(Bytes(reply, reply + 9), Hex("A5 0007 40 E0 EB00 00B2"));
    EXPECT_EQ(Wire(), (std::vector<Bytes>{kStart, kModelQuery}));
}

TEST_F(VirtualMachineLink, OfflineConversationOnTheWire) {
    Boot();
    ASSERT_EQ(SlcOpenPort("USB001"), SLC_OK);
    EXPECT_EQ(SlcOffline("USB001", 1), SLC_OK);
    EXPECT_TRUE(Printer()->Offline());
    EXPECT_FALSE(Printer()->AlertRegistered());
    // This printer's reply to a request carries the state reached in its ninth byte, so an
    // online reply read before its alert counts as a rejection and the deregistration is left
    // out; when the alert is taken first the request passes. Either way the printer is online.
    int online = SlcOffline("USB001", 0);
    EXPECT_FALSE(Printer()->Offline());
    std::vector<Bytes> expected = {kRegister, kUsbOffline, kDeregister, kRegister, kUsbOnline};
    if (online == SLC_OK) {
        expected.push_back(kDeregister);
    } else {
        EXPECT_EQ(online, SLC_OFFLINE_REJECTED);
    }
    EXPECT_EQ(Printer()->ReceivedCommands(), expected);
}

TEST_F(VirtualMachineLink, PrinterFaultsAndWhatTheCallerGets) {
    Boot();
    ASSERT_EQ(SlcOpenPort("USB001"), SLC_OK);
    struct {
        const char* fault;
        uint32_t faults;
        int result;
    } cases[] = {
        {"none", sim::kFaultNone, SLC_OK},
        {"alert-ff", sim::kFaultAlertFF, SLC_OK},
        {"garbage", sim::kFaultGarbage, SLC_OK},
        {"split", sim::kFaultSplit, SLC_OK},
        {"oversize", sim::kFaultOversize, SLC_SEND_OVERFLOW},
        {"command-error", sim::kFaultCommandError, SLC_SEND_READFAIL},
        {"no-answer", sim::kFaultNoAnswer, SLC_SEND_READFAIL},
    };
    for (const auto& c : cases) {
        SetFaults(c.faults);
        uint8_t reply[2048];
        uint32_t length = sizeof reply;
        EXPECT_EQ(Query(reply, &length), c.result) << c.fault;
        if (c.result == SLC_OK) {
            EXPECT_EQ(Bytes(reply, reply + 9), Hex("A5 0007 40 E0 EB00 00B2")) << c.fault;
        }
        // A late answer must not be taken for the next command's.
        SlcClosePort("USB001");
        SetFaults(sim::kFaultNone);
        ASSERT_EQ(SlcOpenPort("USB001"), SLC_OK) << c.fault;
    }
}

TEST_F(VirtualMachineLink, VanishedPrinterLeavesCloseAndShutdownBounded) {
    Boot();
    ASSERT_EQ(SlcOpenPort("USB001"), SLC_OK);
    uint8_t reply[64];
    uint32_t length = sizeof reply;
    ASSERT_EQ(Query(reply, &length), SLC_OK);
    // The device goes at the reader's pending read: the next command finds no write pipe, or
    // (when it is quicker) writes and then waits in vain.
    SetFaults(sim::kFaultVanish);
    length = sizeof reply;
    int result = Query(reply, &length);
    EXPECT_TRUE(result == SLC_OPEN_FAIL || result == SLC_SEND_READFAIL) << result;
    EXPECT_EQ(SlcClosePort("USB001"), SLC_OK);
    SlcShutdown();
    EXPECT_FALSE(ReaderRunning(LinkState()));
    EXPECT_EQ(Printer()->BlockedReads(), 0u);
}

TEST_F(VirtualMachineLink, ParallelDeliveryReachesThePrinterOfflineFirst) {
    Boot(false, true);
    ASSERT_EQ(SlcOpenPort("LPT1"), SLC_OPEN_UNIDIRECTIONAL);
    ASSERT_EQ(SlcOffline("LPT1", 1), SLC_OK);
    ASSERT_EQ(SlcSendCommand("LPT1", kPreparatory50.data(), 9, nullptr, nullptr), SLC_OK);
    ASSERT_EQ(SlcOffline("LPT1", 0), SLC_OK);
    uint64_t slept = clock_.SleptMs();
    ASSERT_EQ(SlcClosePort("LPT1"), SLC_OK);
    EXPECT_EQ(clock_.SleptMs() - slept, 5000u);
    sim::ParallelReport report = vm_->Parallel("LPT1")->Report();
    EXPECT_TRUE(report.errors.empty());
    EXPECT_EQ(report.deliveryOffsets.size(), 2u);
    EXPECT_TRUE(report.offlineFirst);
    EXPECT_TRUE(report.onlineLast);
    EXPECT_EQ(report.commands, (std::vector<Bytes>{kFileOffline, kPreparatory40, kFileOnline}));
}

TEST_F(VirtualMachineLink, CommandFileParsesAsTheParallelInputReadsIt) {
    Boot(false, false);
    const std::string path = dir_.File("settings.npa");
    ASSERT_EQ(SlcOpenPort(path), SLC_OK);
    ASSERT_EQ(SlcOffline(path, 1), SLC_OK);
    ASSERT_EQ(SlcSendCommand(path, kPreparatory50.data(), 9, nullptr, nullptr), SLC_OK);
    ASSERT_EQ(SlcOffline(path, 0), SLC_OK);
    ASSERT_EQ(SlcClosePort(path), SLC_OK);
    sim::ParallelReport commands = sim::ParallelInput::Parse(ReadFile(path));
    EXPECT_TRUE(commands.errors.empty());
    EXPECT_EQ(commands.commands, (std::vector<Bytes>{kPreparatory40, kFileOnline}));
    sim::ParallelReport offline = sim::ParallelInput::Parse(ReadFile(dir_.File("offline.npa")));
    EXPECT_EQ(offline.commands, std::vector<Bytes>{kFileOffline});
}

}  // namespace
}  // namespace nalo::link::testing
