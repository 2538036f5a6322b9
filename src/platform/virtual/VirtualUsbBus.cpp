// Virtual USB bus: enumeration, device-ID request and pipes over attached virtual printers.
#include "platform/virtual/VirtualUsbBus.h"
#include "platform/AsciiCase.h"

#include <cerrno>

namespace nalo::platform::virt {

namespace {}  // namespace

std::string UsbInstance(const std::string& usbId, const std::string& serial, int portNumber) {
    // An empty serial falls back to the port number, and the whole instance is lowercased: id
    // "ABC", no serial, port 3 gives "usb#abc#inst_3".
    std::string tail = serial.empty() ? "inst_" + std::to_string(portNumber) : serial;
    return AsciiLower("usb#" + usbId + "#" + tail);
}

std::string UsbDevicePath(const std::string& instance, UsbInterfaceClass cls) {
    // The instance is joined to the class GUID with "#", behind the "\\?\" prefix; the class
    // changes only this suffix.
    return "\\\\?\\" + instance + "#" +
           (cls == UsbInterfaceClass::Printer ? kPrinterClassGuid : kDeviceClassGuid);
}

// Reverses UsbDevicePath. It lowercases the path, drops a "\\?\" or "\\.\" prefix and, when the
// path ends in '}', everything from the last "#{". It returns "" unless the rest starts with
// "usb#", so "\\?\USB#ABC#INST_3#{...}" gives "usb#abc#inst_3".
std::string UsbInstanceOfPath(const std::string& devicePath) {
    std::string p = AsciiLower(devicePath);
    if (p.rfind("\\\\?\\", 0) == 0 || p.rfind("\\\\.\\", 0) == 0)
        p.erase(0, 4);
    if (!p.empty() && p.back() == '}') {
        auto hash = p.rfind("#{");
        if (hash == std::string::npos)
            return "";
        p.erase(hash);
    }
    if (p.rfind("usb#", 0) != 0)
        return "";
    return p;
}

void VirtualUsbBus::Attach(std::shared_ptr<VirtualUsbDevice> device) {
    std::lock_guard<std::mutex> lock(mutex_);
    devices_.push_back(std::move(device));
}

std::shared_ptr<VirtualUsbDevice> VirtualUsbBus::Find(const std::string& devicePath) {
    const std::string instance = UsbInstanceOfPath(devicePath);
    if (instance.empty())
        return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& d : devices_) {
        // The first device with a matching instance decides: if it is not present, the result is
        // null even when a later device shares the instance.
        if (d->Instance() == instance)
            return d->Present() ? d : nullptr;
    }
    return nullptr;
}

std::optional<std::string> VirtualUsbBus::EnumerateInterface(UsbInterfaceClass cls, int index) {
    if (index < 0)
        return std::nullopt;
    std::lock_guard<std::mutex> lock(mutex_);
    int seen = 0;
    // The index counts present devices only, so indices shift when a device leaves; both classes
    // list the same devices in attach order.
    for (const auto& d : devices_) {
        if (!d->Present())
            continue;  // the device list holds present devices only
        if (seen++ == index)
            return UsbDevicePath(d->Instance(), cls);
    }
    return std::nullopt;
}

bool VirtualUsbBus::CanOpen(const std::string& devicePath) {
    // A present device is always openable here; this bus has no busy state.
    return Find(devicePath) != nullptr;
}

std::optional<std::vector<uint8_t>> VirtualUsbBus::DeviceIdRequest(const std::string& devicePath,
                                                                   size_t outCapacity) {
    auto device = Find(devicePath);
    // A capacity below 2 cannot hold the length prefix.
    if (!device || outCapacity < 2)
        return std::nullopt;
    const std::string id = device->DeviceId();
    // The prefix counts itself, as IEEE 1284 device IDs do; the device cuts what does not fit.
    const size_t total = id.size() + 2;
    std::vector<uint8_t> out;
    out.reserve(total);
    // Example: a 20-byte ID gives total 22, sent as the bytes 0x00 0x16.
    out.push_back(static_cast<uint8_t>((total >> 8) & 0xFF));
    out.push_back(static_cast<uint8_t>(total & 0xFF));
    out.insert(out.end(), id.begin(), id.end());
    // The prefix keeps the full length after the cut: with capacity 10, the prefix still says 22
    // but only 8 ID bytes follow.
    if (out.size() > outCapacity)
        out.resize(outCapacity);
    return out;
}

std::unique_ptr<UsbPipe> VirtualUsbBus::OpenPipe(const std::string& devicePath,
                                                 const std::string& pipeName, int* error) {
    auto device = Find(devicePath);
    if (!device) {
        // ENOENT when the path names no USB instance at all; ENODEV when it does but no present
        // device matches.
        if (error)
            *error = UsbInstanceOfPath(devicePath).empty() ? ENOENT : ENODEV;
        return nullptr;
    }
    // Checking the pipe name and setting *error are left to the device.
    return device->OpenPipe(pipeName, error);
}

}  // namespace nalo::platform::virt
