// The USB bus over the kernel printer driver's sysfs entries: enumeration, device ID, serial
// number and the port-to-device link, on a fake sysfs tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/linux/UsblpBus.h"
#include "support/FakeUsblpTree.h"

using nalo::platform::UsbInterfaceClass;
using nalo::platform::linuxbackend::UsblpBus;
using nalo::testsupport::FakeUsblpTree;

namespace {

const char* const kQ380 = "MFG:Corvane;CMD:PCL,NPAP;MDL:Q380;CLS:PRINTER;";

UsblpBus MakeBus(const FakeUsblpTree& tree, std::map<std::string, std::string> portUris = {}) {
    return UsblpBus(tree.Sys(), tree.Dev(),
                    [portUris](const std::string& port) -> std::optional<std::string> {
                        auto it = portUris.find(port);
                        if (it == portUris.end())
                            return std::nullopt;
                        return it->second;
                    });
}

}  // namespace

TEST(UsblpBus, EnumeratesTheDriversPrintersInNumberOrderForBothClasses) {
    FakeUsblpTree tree;
    for (int n : {10, 0, 2})
        tree.AddPrinter(n, kQ380, "S" + std::to_string(n));
    // Other usbmisc devices are not printers.
    std::filesystem::create_directories(tree.Sys() + "/class/usbmisc/hiddev0");
    std::filesystem::create_directories(tree.Sys() + "/class/usbmisc/lpx");
    UsblpBus bus = MakeBus(tree);
    for (auto cls : {UsbInterfaceClass::Device, UsbInterfaceClass::Printer}) {
        EXPECT_EQ(bus.EnumerateInterface(cls, 0), tree.NodePath(0));
        EXPECT_EQ(bus.EnumerateInterface(cls, 1), tree.NodePath(2));
        EXPECT_EQ(bus.EnumerateInterface(cls, 2), tree.NodePath(10));
        EXPECT_EQ(bus.EnumerateInterface(cls, 3), std::nullopt);
        EXPECT_EQ(bus.EnumerateInterface(cls, -1), std::nullopt);
        EXPECT_EQ(bus.EnumerateInterface(cls, 126), std::nullopt);
    }
    EXPECT_FALSE(bus.UsesRegistryDeviceClasses());

    // A machine without the driver loaded has no usbmisc class at all.
    UsblpBus none("/nonexistent-sysfs", tree.Dev(), nullptr);
    EXPECT_EQ(none.EnumerateInterface(UsbInterfaceClass::Device, 0), std::nullopt);
}

TEST(UsblpBus, DeviceIdComesBackWithTheTwoByteLengthPrefix) {
    FakeUsblpTree tree;
    const std::string shortId = kQ380;
    // Long enough for the high byte of the length to matter: 300 + 2 = 0x012E.
    const std::string longId = "MFG:Corvane;MDL:Q380;DES:" + std::string(300 - 25, 'x');
    ASSERT_EQ(longId.size(), 300u);
    tree.AddPrinter(0, shortId, "");
    tree.AddPrinter(1, longId, "");
    tree.AddPrinter(2, "", "");  // the driver could not read an ID at probe time
    UsblpBus bus = MakeBus(tree);

    auto id = bus.DeviceIdRequest(tree.NodePath(0), 4096);
    ASSERT_TRUE(id.has_value());
    ASSERT_EQ(id->size(), shortId.size() + 2);
    EXPECT_EQ((*id)[0], 0x00);
    EXPECT_EQ((*id)[1], shortId.size() + 2);
    EXPECT_EQ(std::string(id->begin() + 2, id->end()), shortId);

    id = bus.DeviceIdRequest(tree.NodePath(1), 4096);
    ASSERT_TRUE(id.has_value());
    ASSERT_EQ(id->size(), 302u);
    EXPECT_EQ((*id)[0], 0x01);
    EXPECT_EQ((*id)[1], 0x2E);

    // A short buffer gets the first bytes; the prefix still tells the whole length.
    id = bus.DeviceIdRequest(tree.NodePath(1), 10);
    ASSERT_TRUE(id.has_value());
    ASSERT_EQ(id->size(), 10u);
    EXPECT_EQ((*id)[0], 0x01);
    EXPECT_EQ((*id)[1], 0x2E);
    EXPECT_EQ(std::string(id->begin() + 2, id->end()), "MFG:Corv");

    EXPECT_EQ(bus.DeviceIdRequest(tree.NodePath(2), 4096), std::nullopt);
    EXPECT_EQ(bus.DeviceIdRequest(tree.NodePath(7), 4096), std::nullopt);
    EXPECT_EQ(bus.DeviceIdRequest(tree.Dev() + "/lp0", 4096), std::nullopt);
}

TEST(UsblpBus, SerialNumberFromTheUsbDeviceElseFromTheDeviceId) {
    FakeUsblpTree tree;
    tree.AddPrinter(0, kQ380, "ABC123");
    tree.AddPrinter(1, std::string(kQ380) + "SN:FROMID;", "");
    tree.AddPrinter(2, std::string(kQ380) + "SN:FROMID;", "USBSER");
    tree.AddPrinter(3, kQ380, "");
    UsblpBus bus = MakeBus(tree);
    EXPECT_EQ(bus.DirectSerialNumber(tree.NodePath(0)), "ABC123");
    EXPECT_EQ(bus.DirectSerialNumber(tree.NodePath(1)), "FROMID");
    EXPECT_EQ(bus.DirectSerialNumber(tree.NodePath(2)), "USBSER");
    EXPECT_EQ(bus.DirectSerialNumber(tree.NodePath(3)), "");
    EXPECT_EQ(bus.DirectSerialNumber("/elsewhere/lp0"), "");
}

TEST(UsblpBus, PortLeadsToThePrinterItsQueueNamesByModelAndSerial) {
    FakeUsblpTree tree;
    // Two identical printers and one of another model; lp1 and lp2 differ only by serial.
    tree.AddPrinter(0, "MFG:Corvane;MDL:Corvane Q260;CMD:NPAP;", "Q260SER");
    tree.AddPrinter(1, kQ380, "XYZ9");
    tree.AddPrinter(2, kQ380, "ABC123");
    UsblpBus bus = MakeBus(tree, {
                                     {"USB001", "usb://Corvane/Q380?serial=ABC123"},
                                     {"USB002", "usb://Corvane/Q380?serial=xyz9&interface=0"},
                                     {"USB003", "usb://Corvane/Q260?serial=Q260SER"},
                                     {"USB004", "usb://Corvane/Q380?serial=GONE"},
                                     {"USB005", "usb://Corvane/Q380"},
                                     {"USB006", "ipp://192.0.2.7/ipp/print"},
                                 });
    EXPECT_EQ(bus.PortSymbolicName("USB001"), tree.NodePath(2));
    EXPECT_EQ(bus.PortSymbolicName("USB002"), tree.NodePath(1));
    EXPECT_EQ(bus.PortSymbolicName("USB003"), tree.NodePath(0));
    EXPECT_EQ(bus.PortSymbolicName("USB004"), std::nullopt);      // that printer is unplugged
    EXPECT_EQ(bus.PortSymbolicName("USB005"), tree.NodePath(1));  // no serial: first in order
    EXPECT_EQ(bus.PortSymbolicName("USB006"), std::nullopt);
    EXPECT_EQ(bus.PortSymbolicName("USB007"), std::nullopt);  // no queue on that port

    UsblpBus withoutSpooler(tree.Sys(), tree.Dev(), nullptr);
    EXPECT_EQ(withoutSpooler.PortSymbolicName("USB001"), std::nullopt);
}
