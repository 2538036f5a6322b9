// The virtual machine's USB bus: device interfaces served by virtual printers, device paths in the
// form the original platform gives them, and the pipes PIPE00/PIPE01 leading to those printers.
// The port-to-device link is left to the registry's DeviceClasses keys (VirtualUsbRegistry.h).
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/UsbBus.h"

namespace nalo::platform::virt {

// Interface class identifiers as they appear in device paths and registry keys.
inline constexpr const char* kPrinterClassGuid = "{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
inline constexpr const char* kDeviceClassGuid = "{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
// The maker's USB vendor and product, as they appear in device paths and instance ids.
inline constexpr const char* kDefaultUsbId = "VID_043D&PID_0091";

// The device side of one virtual USB printer. Thread contract: every member may be called from
// any thread at any time (the link's reader thread opens PIPE01 while the application thread
// opens PIPE00).
class VirtualUsbDevice {
  public:
    virtual ~VirtualUsbDevice() = default;
    // Instance part of its device paths, lower case: "usb#vid_043d&pid_0091#abc123".
    virtual std::string Instance() const = 0;
    // False while the device is unplugged (it is then not enumerated and cannot be opened).
    virtual bool Present() = 0;
    // IEEE 1284 device ID text, without length prefix.
    virtual std::string DeviceId() = 0;
    // "PIPE00" (host to printer) or "PIPE01" (printer to host). Nothing with *error = errno-style
    // code when the pipe cannot be opened (ENODEV: unplugged; ENOENT: no such pipe).
    virtual std::unique_ptr<UsbPipe> OpenPipe(const std::string& pipeName, int* error) = 0;
};

// Instance part for a device: "usb#vid_043d&pid_0091#abc123" from usbId "VID_043D&PID_0091" and
// serial "ABC123". A device without a serial number gets "usb#vid_043d&pid_0091#inst_<port>",
// which neither serial-number rule reads as a serial.
std::string UsbInstance(const std::string& usbId, const std::string& serial, int portNumber);
// "\\?\<instance>#<class guid>": the device path of an instance in one interface class.
std::string UsbDevicePath(const std::string& instance, UsbInterfaceClass cls);
// The instance part of a device path of either class (case-insensitive; a "\\?\" or "\\.\" prefix
// and a "#{guid}" suffix are taken off). Empty when path is not a USB device path.
std::string UsbInstanceOfPath(const std::string& devicePath);

class VirtualUsbBus final : public UsbBus {
  public:
    // Adds a device; enumeration serves the present devices in the order they were attached.
    // Thread contract: attach before the bus is used by the link.
    void Attach(std::shared_ptr<VirtualUsbDevice> device);

    std::optional<std::string> EnumerateInterface(UsbInterfaceClass cls, int index) override;
    bool CanOpen(const std::string& devicePath) override;
    std::optional<std::vector<uint8_t>> DeviceIdRequest(const std::string& devicePath,
                                                        size_t outCapacity) override;
    bool UsesRegistryDeviceClasses() const override { return true; }
    std::unique_ptr<UsbPipe> OpenPipe(const std::string& devicePath, const std::string& pipeName,
                                      int* error) override;

  private:
    // The present device whose instance the path names, or null.
    std::shared_ptr<VirtualUsbDevice> Find(const std::string& devicePath);

    std::mutex mutex_;  // guards devices_
    std::vector<std::shared_ptr<VirtualUsbDevice>> devices_;
};

}  // namespace nalo::platform::virt
