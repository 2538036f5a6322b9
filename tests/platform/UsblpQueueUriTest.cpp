// CUPS usb:// queue URIs matched against printers' device IDs and serial numbers.
#include <gtest/gtest.h>

#include "platform/linux/UsbQueueUri.h"

using namespace nalo::platform::linuxbackend;

TEST(UsbQueueUri, SplitsMakeModelAndSerialAndDecodesThem) {
    struct Row {
        const char* uri;
        bool ok;
        const char* make;
        const char* model;
        const char* serial;
    } const rows[] = {
        {"usb://Corvane/Q380?serial=ABC123", true, "Corvane", "Q380", "ABC123"},
        {"usb://Corvane/Q380?serial=ABC123&interface=1", true, "Corvane", "Q380", "ABC123"},
        {"usb://Corvane/Q380?interface=1&serial=A%2FB", true, "Corvane", "Q380", "A/B"},
        {"usb://Corvane/Q380%20Plus?serial=S1", true, "Corvane", "Q380 Plus", "S1"},
        {"usb://Corvane%20Ltd/Q380+Plus", true, "Corvane Ltd", "Q380 Plus", ""},
        {"usb://Corvane/Q380", true, "Corvane", "Q380", ""},
        {"usb://Corvane/Q380?serial=", true, "Corvane", "Q380", ""},
        {"usb://Corvane/Q%zz", true, "Corvane", "Q%zz", ""},  // a broken escape stays as is
        {"USB://Corvane/Q380", true, "Corvane", "Q380", ""},
        {"usb:/Corvane/Q380", false, "", "", ""},
        {"parallel:/dev/lp0", false, "", "", ""},
        {"", false, "", "", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.uri);
        const auto parsed = ParseUsbQueueUri(r.uri);
        ASSERT_EQ(parsed.has_value(), r.ok);
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->make, r.make);
        EXPECT_EQ(parsed->model, r.model);
        EXPECT_EQ(parsed->serial, r.serial);
    }
}

TEST(UsbQueueUri, MatchesTheNamedPrinterDespiteEncodingCaseAndMakePrefix) {
    const std::string q380 = "MFG:Corvane;CMD:PCL,NPAP;MDL:Q380 Plus;CLS:PRINTER;";
    struct Row {
        const char* uri;
        std::string deviceId;
        const char* serial;
        bool matches;
    } const rows[] = {
        // Encodings of the blank and letter case.
        {"usb://Corvane/Q380%20Plus?serial=ABC123", q380, "ABC123", true},
        {"usb://Corvane/Q380+Plus?serial=ABC123", q380, "ABC123", true},
        {"usb://CORVANE/q380%20plus?serial=abc123", q380, "ABC123", true},
        {"usb://Corvane/Q380_Plus?serial=ABC123", q380, "ABC123", true},
        // The URI's model has the make removed; the device ID may repeat it, or the URI may.
        {"usb://Corvane/Q380%20Plus", "MFG:Corvane;MDL:Corvane Q380 Plus;", "", true},
        {"usb://Corvane/Corvane%20Q380%20Plus", q380, "", true},
        // The long key names of the device ID.
        {"usb://Corvane/Q380%20Plus", "MANUFACTURER:Corvane;MODEL:Q380 Plus;", "", true},
        // Two identical printers: the serial number decides.
        {"usb://Corvane/Q380%20Plus?serial=ABC123", q380, "XYZ9", false},
        {"usb://Corvane/Q380%20Plus?serial=ABC123&interface=1", q380, "ABC123", true},
        // No USB serial: the device ID's serial field stands in.
        {"usb://Corvane/Q380%20Plus?serial=SN77", q380 + "SERN:SN77;", "", true},
        {"usb://Corvane/Q380%20Plus?serial=SN77", q380 + "SN:SN77;", "", true},
        {"usb://Corvane/Q380%20Plus?serial=SN77", q380, "", false},
        // A URI without a serial takes any printer of the model.
        {"usb://Corvane/Q380%20Plus", q380, "XYZ9", true},
        // Other models, a model that only begins the same, no model at all.
        {"usb://Corvane/Q380?serial=ABC123", q380, "ABC123", false},
        {"usb://Corvane/Q380%20Plus%20II", q380, "", false},
        {"usb://Corvane/Q380%20Plus", "MFG:Corvane;CMD:NPAP;", "", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.uri) + " vs " + r.deviceId + " serial " + r.serial);
        const auto uri = ParseUsbQueueUri(r.uri);
        ASSERT_TRUE(uri.has_value());
        EXPECT_EQ(UsbQueueUriMatches(*uri, r.deviceId, r.serial), r.matches);
    }
}

TEST(UsbQueueUri, DeviceIdFieldsByKeyWithoutRegardToCase) {
    const std::string id = "MFG:Corvane;mdl:Q380;CMD:PCL,NPAP;EMPTY:;LAST:end";
    EXPECT_EQ(DeviceIdField(id, "MFG"), "Corvane");
    EXPECT_EQ(DeviceIdField(id, "MDL"), "Q380");
    EXPECT_EQ(DeviceIdField(id, "cmd"), "PCL,NPAP");
    EXPECT_EQ(DeviceIdField(id, "EMPTY"), "");
    EXPECT_EQ(DeviceIdField(id, "LAST"), "end");
    EXPECT_EQ(DeviceIdField(id, "MODEL"), std::nullopt);
    EXPECT_EQ(DeviceIdField(id, "FG"), std::nullopt);
}
