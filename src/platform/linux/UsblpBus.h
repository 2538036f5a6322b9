// USB printers through the kernel's USB printer class driver: the printers are the entries
// <sys>/class/usbmisc/lpN, their device paths <dev>/usb/lpN, their IEEE 1284 device IDs and serial
// numbers sysfs attributes, and the spooler port USBnnn leads to the printer that its CUPS queue's
// device URI names.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/UsbBus.h"
#include "platform/linux/UsblpPipe.h"

namespace nalo::platform::linuxbackend {

// The device URI of the CUPS queue behind a USB port name (USB001); nothing when unknown.
using PortUriFn = std::function<std::optional<std::string>(const std::string& portName)>;

// Thread contract: every member may be called from any thread (the link's application thread
// searches and writes, its reader thread opens PIPE01 and reads); the shared descriptors are
// guarded by the node table.
class UsblpBus final : public UsbBus {
  public:
    // sysRoot replaces "/sys" and devRoot "/dev" (fake trees in tests, the virtual printer daemon).
    // portUri resolves spooler port names for PortSymbolicName; open defaults to open(2).
    UsblpBus(std::string sysRoot, std::string devRoot, PortUriFn portUri,
             OpenDeviceFn open = nullptr);

    // Both classes list the same printers: the driver's lpN entries in the order of N, index i
    // giving the i-th; <dev>/usb/lpN is the device path.
    std::optional<std::string> EnumerateInterface(UsbInterfaceClass cls, int index) override;
    // An open read-write test of the node; false on EBUSY, ENODEV, ENOENT and every other
    // failure. A node whose pipes this bus holds open counts as openable.
    bool CanOpen(const std::string& devicePath) override;
    // The driver's cached copy of the device ID (ieee1284_id, without the length prefix), given
    // back as the control request returns it: a two-byte big-endian length (text + 2) and the
    // text, cut to outCapacity bytes. Nothing when the driver holds no device ID.
    std::optional<std::vector<uint8_t>> DeviceIdRequest(const std::string& devicePath,
                                                        size_t outCapacity) override;
    bool UsesRegistryDeviceClasses() const override { return false; }
    // The device path of the first printer (in enumeration order) that the CUPS queue of the port
    // names by model and serial number (UsbQueueUri.h).
    std::optional<std::string> PortSymbolicName(const std::string& sysPortName) override;
    // The parent USB device's serial attribute, or, when it has none, the SERN/SN field of the
    // device ID; empty when neither is there (never "nothing": sysfs is the whole answer).
    std::optional<std::string> DirectSerialNumber(const std::string& devicePath) override;
    std::unique_ptr<UsbPipe> OpenPipe(const std::string& devicePath, const std::string& pipeName,
                                      int* error) override;

    // The driver's lpN numbers present now, ascending.
    std::vector<int> PrinterNumbers() const;
    // How long a pipe write waits for the printer to take its bytes (default 15 s).
    void SetWriteTimeoutMs(int ms) { nodes_->SetWriteTimeoutMs(ms); }

  private:
    // N of a device path <dev>/usb/lpN; nothing for any other path.
    std::optional<int> NumberOfPath(const std::string& devicePath) const;
    std::string SysfsDir(int number) const;
    std::optional<std::string> DeviceId(int number) const;
    std::string Serial(int number, const std::string& deviceId) const;

    std::string sysRoot_;
    std::string devRoot_;
    PortUriFn portUri_;
    std::shared_ptr<UsblpNodeTable> nodes_;
};

}  // namespace nalo::platform::linuxbackend
