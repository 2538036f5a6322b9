// Which USB printer a CUPS queue means: its device URI usb://MAKE/MODEL?serial=S[&interface=N]
// names the printer by the make and model of its IEEE 1284 device ID and by its serial number.
#pragma once

#include <optional>
#include <string>

namespace nalo::platform::linuxbackend {

struct UsbQueueUri {
    std::string make;    // decoded host part
    std::string model;   // decoded path, without the leading '/'
    std::string serial;  // decoded serial= value; empty when the URI has none
};

// Splits a usb:// URI; nothing when the text is not one.
std::optional<UsbQueueUri> ParseUsbQueueUri(const std::string& uri);

// The value of one field of an IEEE 1284 device ID ("KEY:value;"), keys compared without regard
// to case; nothing when the key is absent.
std::optional<std::string> DeviceIdField(const std::string& deviceId, const std::string& key);

// True when the printer with this device ID and serial number is the one the URI names. The
// comparison forgives what differs between how the URI was written and what the device reports:
// percent-encoding, '+' or "%20" for a space, letter case, runs of blanks, and the make repeated at
// the start of the model (the URI's model has it removed, the device's MDL may keep it). When the
// URI carries a serial number it must equal the device's; serial is the USB serial number, or,
// when the device has none, the SERN/SN field of its device ID.
bool UsbQueueUriMatches(const UsbQueueUri& uri, const std::string& deviceId,
                        const std::string& serial);

}  // namespace nalo::platform::linuxbackend
