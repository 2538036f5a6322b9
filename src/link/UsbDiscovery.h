// USB printer discovery: which device interface serves a spooler port (USB001, ...). Both sides
// build the custom port name "usb-model(serial)" - one from the interfaces present, one from
// the port's symbolic link - and the first interface whose name matches is the printer.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/UsbBus.h"

namespace nalo::platform {
class Registry;
}

namespace nalo::link {

constexpr const char* kPrinterClassKey =
    "SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
constexpr const char* kDeviceClassKey =
    "SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{a5dcbf10-6530-11d2-901f-00c04fb951ed}";

constexpr int kUsbDeviceIndexes = 127;
constexpr size_t kDeviceIdBufferSize = 4096;
constexpr size_t kSymbolicNameLimit = 500;
constexpr size_t kDeviceInstanceLimit = 512;
// Model lengths kept on the enumeration side and on the registry side.
constexpr size_t kEnumeratedModelLimit = 256;
constexpr size_t kRegistryModelLimit = 128;
// Serial numbers are cut to the same length on both sides so that long serials still match.
constexpr size_t kSerialLimit = 255;

// One recognised printer found by enumeration.
struct UsbPortEntry {
    std::string szPortName;  // custom port name, lower case
    std::string devicePath;
    std::string szDevID;
};

// The device ID names one of the maker's NPA printers.
bool IsRecognisedPrinter(const std::string& deviceId);

// The value of field (e.g. "MODEL") in a device ID: from one character past the field name to
// the next ";" or the end, cut to capacity characters. 0 when found, 1 when not (logged).
// *fullLength, when given, receives the uncut length.
int GetModelField(const std::string& deviceId, const char* field, size_t capacity,
                  std::string& value, size_t* fullLength = nullptr);

// "usb-" model "(" serial ")", spaces as "_", lower case; no parentheses without a serial.
std::string BuildCustomPortName(const std::string& model, const std::string& serial);

// Serial number rule of the modern family: the path segment after the product id.
std::string SerialFromDevicePath(const std::string& devicePath);
// Serial number rule of the old family: the "DeviceInstance" value of the interface's key.
std::string SerialFromDeviceInstance(const platform::Registry& registry,
                                     const std::string& devicePath);
// The bus's own serial number if it knows one, else the rule of the running OS family.
std::string GetSerialNumber(const std::string& devicePath);

// 1 and the symbolic link of the printer interface whose "Port Number" is that of sysPortName
// and which is linked; 0 (API_FAIL) when there is none.
int UsbGetSymbolicNameFromRegistry(const std::string& sysPortName, std::string& symbolicName);

// The IEEE 1284 device ID behind path (the two-byte length prefix skipped). False when the
// request fails; deviceId and count are then untouched.
bool GetUsbDeviceIdString(const std::string& path, std::string& deviceId, size_t& count);

// The interfaces present that are recognised printers, in enumeration order.
std::vector<UsbPortEntry> EnumerateUsbPrinters(bool* anyInterfaceFound);

// The custom port name of a spooler port, built from its symbolic link; empty when unknown.
std::string CustomPortNameOfPort(const std::string& portName);

struct UsbPrinterMatch {
    std::string devicePath;
    std::string deviceId;
};
// The printer search for a USB port name.
std::optional<UsbPrinterMatch> FindUsbPrinter(const std::string& portName);

// Opens pipeName of devicePath: two attempts, each failure followed by a 100 ms pause. pause,
// when given, replaces the clock's pause (the reader's pause gives way to a close).
std::unique_ptr<platform::UsbPipe> OpenUsbHandle(
    const std::string& devicePath, const char* pipeName,
    const std::function<void(uint32_t)>& pause = nullptr);

}  // namespace nalo::link
