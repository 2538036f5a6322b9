// The CUPS spooler against a real scheduler started for the test on a private socket.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/linux/CupsSpooler.h"
#include "support/PrivateCupsd.h"

using nalo::platform::SpoolerObject;
using nalo::platform::linuxbackend::CupsSpooler;
using nalo::testsupport::PrivateCupsd;

namespace {

const SpoolerObject* Find(const std::vector<SpoolerObject>& objects, const std::string& subkey) {
    for (const auto& o : objects) {
        if (o.subkey == subkey)
            return &o;
    }
    return nullptr;
}

}  // namespace

TEST(CupsSpooler, QueuesBecomePrinterObjectsWithPortsFromTheirDeviceUris) {
    PrivateCupsd cupsd;
    START_CUPSD(cupsd);
    // Two identical USB printers told apart by serial; their queue names sort the other way
    // round from their URIs, so the port numbers must follow the URIs, not the listing.
    ASSERT_EQ(cupsd.AddQueue("Alpha", "usb://Corvane/Q380?serial=XYZ9", "Corvane Q380"), "");
    ASSERT_EQ(cupsd.AddQueue("Beta", "usb://Corvane/Q380?serial=ABC123", "Corvane Q380"), "");
    ASSERT_EQ(cupsd.AddQueue("Office", "parallel:/dev/lp0", "Corvane Q260"), "");
    ASSERT_EQ(cupsd.AddQueue("Upstairs", "parallel:/dev/lp2", "Corvane Q260"), "");
    ASSERT_EQ(cupsd.AddQueue("Network", "ipp://192.0.2.7/ipp/print", "Corvane Q380"), "");
    ASSERT_EQ(cupsd.AddQueue("ToFile", "file:///dev/null", "Corvane Q380"), "");
    // Port 1 refuses at once, so the scheduler's attempt to set the queue up ends quickly.
    ASSERT_EQ(cupsd.AddTemporaryQueue("Passing", "ipp://127.0.0.1:1/ipp/print"), "");

    CupsSpooler spooler;
    std::vector<SpoolerObject> objects;
    ASSERT_TRUE(spooler.ListPrinters(objects)) << cupsd.Logs();

    struct Expected {
        const char* queue;
        const char* driver;
        const char* port;
    } const expected[] = {
        {"Alpha", "Corvane Q380", "USB002"},
        {"Beta", "Corvane Q380", "USB001"},
        {"Office", "Corvane Q260", "LPT1"},
        {"Upstairs", "Corvane Q260", "LPT3"},
        {"Network", "Corvane Q380", "ipp://192.0.2.7/ipp/print"},
        {"ToFile", "Corvane Q380", "file:///dev/null"},
    };
    EXPECT_EQ(objects.size(), std::size(expected));
    for (const auto& e : expected) {
        SCOPED_TRACE(e.queue);
        const SpoolerObject* o = Find(objects, e.queue);
        ASSERT_NE(o, nullptr);
        EXPECT_TRUE(o->openable);
        EXPECT_TRUE(o->hasDriver);
        EXPECT_EQ(o->driver, e.driver);
        EXPECT_TRUE(o->hasPort);
        EXPECT_EQ(o->port, e.port);
        EXPECT_TRUE(o->hasName);
        EXPECT_EQ(o->name, e.queue);
    }
    EXPECT_EQ(Find(objects, "Passing"), nullptr) << "a temporary queue is no printer object";

    // The USB bus asks for the queue URI behind a port, numbered the same way.
    EXPECT_EQ(spooler.UsbPortUri("USB001"), "usb://Corvane/Q380?serial=ABC123");
    EXPECT_EQ(spooler.UsbPortUri("USB002"), "usb://Corvane/Q380?serial=XYZ9");
    EXPECT_EQ(spooler.UsbPortUri("USB003"), std::nullopt);
    EXPECT_EQ(spooler.UsbPortUri("LPT1"), std::nullopt);
}

TEST(CupsSpooler, AServerWithoutQueuesIsAnEmptyListAndNoServerIsAFailure) {
    {
        PrivateCupsd cupsd;
        START_CUPSD(cupsd);
        CupsSpooler spooler;
        std::vector<SpoolerObject> objects;
        EXPECT_TRUE(spooler.ListPrinters(objects)) << cupsd.Logs();
        EXPECT_TRUE(objects.empty());
        // The stopped scheduler's socket is gone with it; the next look must fail, not hang.
        const std::string socket = cupsd.Socket();
        cupsd.Stop();
        setenv("CUPS_SERVER", socket.c_str(), 1);
        cupsSetServer(nullptr);
        objects.clear();
        EXPECT_FALSE(spooler.ListPrinters(objects));
        EXPECT_TRUE(objects.empty());
        EXPECT_EQ(spooler.UsbPortUri("USB001"), std::nullopt);
    }
    unsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
}
