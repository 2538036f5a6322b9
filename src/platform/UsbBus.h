// USB printer interfaces as the link sees them: enumeration of device interfaces, the IEEE 1284
// device ID, the port-to-device link, and the two pipes PIPE00 (write) and PIPE01 (read).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nalo::platform {

// One open pipe of a USB printer interface. Write and Read are called from different threads
// (the application thread writes PIPE00, the link's reader thread reads PIPE01).
class UsbPipe {
  public:
    virtual ~UsbPipe() = default;

    // Writes all bytes or fails. Returns 0 and *written = count on success, otherwise an error
    // code (errno style) with *written the bytes that did go out.
    virtual int Write(const uint8_t* data, size_t count, size_t* written) = 0;

    // Reads at most capacity bytes. Blocks until some bytes arrive, the pipe fails, or Cancel()
    // is called. Returns the number of bytes (0 = nothing arrived, e.g. after Cancel) or a
    // negative errno-style error (-ENODEV when the device went away, -ECANCELED after Cancel).
    virtual long Read(uint8_t* buffer, size_t capacity) = 0;

    // Makes a pending Read return at once and every later Read fail with -ECANCELED.
    // Safe to call from any thread, also while another thread is inside Read.
    virtual void Cancel() = 0;
};

// Device interface classes searched by the printer search, in this order.
enum class UsbInterfaceClass { Device = 1, Printer = 2 };

class UsbBus {
  public:
    virtual ~UsbBus() = default;

    // Interface number 0 of the device at index (0..126) of the class, restricted to present
    // devices. Gives the device path, or nothing when the index holds no such interface.
    virtual std::optional<std::string> EnumerateInterface(UsbInterfaceClass cls, int index) = 0;

    // Open test of a device path (read/write, shared, existing only), closed again at once.
    virtual bool CanOpen(const std::string& devicePath) = 0;

    // The raw output of the 1284 device-ID control request: a two-byte big-endian length prefix
    // followed by the ID text, at most outCapacity bytes. Nothing when the request fails.
    virtual std::optional<std::vector<uint8_t>> DeviceIdRequest(const std::string& devicePath,
                                                                size_t outCapacity) = 0;

    // True when the port-to-device link is found in the registry's DeviceClasses keys (the
    // link then runs its own registry lookup); false when the bus answers PortSymbolicName.
    virtual bool UsesRegistryDeviceClasses() const = 0;
    // The bus's own port-to-device link (only when UsesRegistryDeviceClasses() is false).
    virtual std::optional<std::string> PortSymbolicName(const std::string& sysPortName) {
        (void)sysPortName;
        return std::nullopt;
    }
    // A serial number the bus knows directly (sysfs); nothing means: apply the path/registry
    // rules of the running OS family.
    virtual std::optional<std::string> DirectSerialNumber(const std::string& devicePath) {
        (void)devicePath;
        return std::nullopt;
    }

    // Opens pipeName ("PIPE00" or "PIPE01") of the interface. Nothing on failure, with *error
    // set to an errno-style code when given.
    virtual std::unique_ptr<UsbPipe> OpenPipe(const std::string& devicePath,
                                              const std::string& pipeName, int* error) = 0;
};

}  // namespace nalo::platform
