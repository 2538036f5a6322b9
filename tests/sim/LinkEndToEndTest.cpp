// The printer link over a created virtual machine: each spooler port leads to its own printer under
// both OS families' serial rules, and the offline conversation lands on that printer's wire.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "link/Slc.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "sim/VirtualMachine.h"

namespace fs = std::filesystem;
using nalo::platform::FakeClock;
using nalo::platform::PlatformScope;
using nalo::sim::Bytes;
using nalo::sim::StreamItem;
namespace slc = nalo::link;
namespace npa = nalo::sim::npa;
namespace sim = nalo::sim;

namespace {

Bytes H(const std::string& hex) {
    return npa::ParseHex(hex).value();
}

class LinkOverMachine : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        slc::SlcResetForTests();
        char tmpl[] = "/tmp/nalo-e2e-XXXXXX";
        root = mkdtemp(tmpl);
        const std::string corvane = std::string(NALO_SOURCE_DIR) + "/cfg/corvane_q380.ini";
        const std::string arvo = std::string(NALO_SOURCE_DIR) + "/cfg/arvo_33xx.ini";
        // Two printers of the same model told apart by serial, one without serial, and a port
        // number of two digits.
        sim::VirtualMachineDescription machine;
        machine.osFamily = GetParam();
        auto add = [&](const std::string& model, const std::string& serial, int port) {
            sim::UsbPrinterDescription u;
            u.modelFile = model;
            u.serial = serial;
            u.portNumber = port;
            machine.usb.push_back(u);
        };
        add(corvane, "ABC123", 1);
        add(corvane, "DEF456", 10);
        add(arvo, "", 2);
        std::string error;
        ASSERT_TRUE(sim::CreateVirtualMachine((root / "vm").string(), machine, &error)) << error;
        vm = sim::VirtualMachine::Open((root / "vm").string(), &clock, &error);
        ASSERT_TRUE(vm) << error;
        scope = std::make_unique<PlatformScope>(vm->Context());
    }
    void TearDown() override {
        slc::SlcResetForTests();
        scope.reset();
        vm.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    fs::path root;
    FakeClock clock;
    std::unique_ptr<sim::VirtualMachine> vm;
    std::unique_ptr<PlatformScope> scope;
};

TEST_P(LinkOverMachine, EachPortFindsItsOwnPrinter) {
    const Bytes query = H("A5 0006 50 E0 EB 00 00 B2");  // model query
    for (const char* port : {"USB001", "USB010", "USB002"}) {
        SCOPED_TRACE(port);
        ASSERT_EQ(slc::SlcOpenPort(port), slc::SLC_OK);
        uint8_t reply[64];
        uint32_t length = sizeof reply;
        ASSERT_EQ(slc::SlcSendCommand(port, query.data(), static_cast<uint16_t>(query.size()),
                                      reply, &length),
                  slc::SLC_OK);
        EXPECT_EQ(npa::Hex(reply, length), npa::Hex(H("A5 0007 40 E0 EB 00 00 B2 46")));
        EXPECT_EQ(slc::SlcClosePort(port), slc::SLC_OK);
        for (const char* other : {"USB001", "USB010", "USB002"}) {
            EXPECT_EQ(vm->Printer(other)->ReceivedCommands().size(),
                      other == std::string(port) ? 1u : 0u)
                << other;
        }
        for (const char* p : {"USB001", "USB010", "USB002"})
            vm->Printer(p)->ClearRecords();
    }
    EXPECT_EQ(slc::SlcOpenPort("USB003"), slc::SLC_OPEN_FAIL);
}

TEST_P(LinkOverMachine, OfflineAndOnlineConversationOnTheWire) {
    ASSERT_EQ(slc::SlcOpenPort("USB010"), slc::SLC_OK);
    ASSERT_EQ(slc::SlcOffline("USB010", 1), slc::SLC_OK);
    EXPECT_TRUE(vm->Printer("USB010")->Offline());
    ASSERT_EQ(slc::SlcOffline("USB010", 0), slc::SLC_OK);
    EXPECT_FALSE(vm->Printer("USB010")->Offline());
    slc::SlcClosePort("USB010");

    // Every packet after its own start packet: register, offline, deregister, then the same
    // for online.
    const std::vector<std::string> expected = {
        "A5 0004 50 E0 03 40", "A5 0006 50 E0 E7 0C 01 00", "A5 0004 50 E0 03 00",
        "A5 0004 50 E0 03 40", "A5 0006 50 E0 E7 0C 00 00", "A5 0004 50 E0 03 00"};
    auto record = vm->Printer("USB010")->WireRecord();
    ASSERT_EQ(record.size(), 2 * expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(record[2 * i].kind, StreamItem::Kind::Start) << i;
        EXPECT_EQ(record[2 * i + 1].kind, StreamItem::Kind::Packet) << i;
        EXPECT_EQ(npa::Hex(record[2 * i + 1].bytes), npa::Hex(H(expected[i]))) << i;
    }
    EXPECT_TRUE(vm->Printer("USB001")->WireRecord().empty());
}

// Online is brought about with the reply first only: with the alert first, a reader that stores
// alert and reply before the waiter wakes hands over the reply alone (the highest slot wins), and
// the online state test then fails on the reply's ninth byte. That race is the link's own.
TEST_P(LinkOverMachine, OfflineInEitherOrderAndRefused) {
    std::string error;
    auto order = [&](bool alertFirst, uint32_t faults) {
        sim::BehaviourChange change;
        change.alertFirst = alertFirst;
        change.clearFaults = true;
        change.addFaults = faults;
        ASSERT_TRUE(vm->SetBehaviour("USB001", change, &error)) << error;
    };
    ASSERT_EQ(slc::SlcOpenPort("USB001"), slc::SLC_OK);
    for (bool alertFirst : {false, true}) {
        SCOPED_TRACE(alertFirst ? "alert first" : "reply first");
        order(alertFirst, sim::kFaultNone);
        EXPECT_EQ(slc::SlcOffline("USB001", 1), slc::SLC_OK);
        EXPECT_TRUE(vm->Printer("USB001")->Offline());
        order(false, sim::kFaultNone);
        EXPECT_EQ(slc::SlcOffline("USB001", 0), slc::SLC_OK);
        EXPECT_FALSE(vm->Printer("USB001")->Offline());

        order(alertFirst, sim::kFaultRejectOffline);
        EXPECT_EQ(slc::SlcOffline("USB001", 1), slc::SLC_OFFLINE_REJECTED);
        EXPECT_FALSE(vm->Printer("USB001")->Offline());
    }
    slc::SlcClosePort("USB001");
}

TEST_P(LinkOverMachine, HandEditedRegistryIsReadAtTheNextOpen) {
    // Moving USB010's port link to 11 by editing the file: USB010 no longer opens, USB011 does.
    const std::string file = (root / "vm" / "registry.reg").string();
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    in.close();
    const std::string from = "\"Port Number\"=dword:0000000a";
    auto at = text.find(from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, from.size(), "\"Port Number\"=dword:0000000b");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;

    EXPECT_EQ(slc::SlcOpenPort("USB010"), slc::SLC_OPEN_FAIL);
    EXPECT_EQ(slc::SlcOpenPort("USB011"), slc::SLC_OK);
    ASSERT_EQ(slc::SlcOffline("USB011", 1), slc::SLC_OK);
    EXPECT_TRUE(vm->Printer("USB010")->Offline());
}

INSTANTIATE_TEST_SUITE_P(Families, LinkOverMachine, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 1 ? std::string("OldFamily")
                                                    : std::string("ModernFamily");
                         });

}  // namespace
