// The registry's record of a virtual USB printer: the DeviceClasses keys that tie a spooler port
// number to the printer's device path, and the DeviceInstance values that hold its serial number,
// laid out as the original platform keeps them.
#pragma once

#include <string>

#include "platform/Registry.h"

namespace nalo::platform::virt {

inline constexpr const char* kDeviceClassesKey =
    "SYSTEM\\CurrentControlSet\\Control\\DeviceClasses";

// "SYSTEM\\...\\DeviceClasses\\{28d78fad-...}" and "...\\{a5dcbf10-...}".
std::string PrinterClassKey();
std::string DeviceClassKey();

// Name of an interface's subkey below its class key: the device path with every "\" replaced by
// "#" and the instance part in upper case ("##?#USB#VID_043D&PID_0091#ABC123#{28d78fad-...}").
std::string InterfaceSubkey(const std::string& devicePath);

// The device's instance id as DeviceInstance holds it: "USB\VID_043D&PID_0091\ABC123", or
// "USB\VID_043D&PID_0091\INST_<port>" for a device without a serial number.
std::string DeviceInstanceId(const std::string& usbId, const std::string& serial, int portNumber);

// Writes the keys of one USB printer on port USB<portNumber>:
//   <printer class>\<subkey>            "DeviceInstance"
//   <printer class>\<subkey>\#          "SymbolicLink" = printer-class device path
//   <printer class>\<subkey>\#\Device Parameters   "Port Number" = portNumber
//   <printer class>\<subkey>\#\Control  "Linked" = 1
//   <device class>\<subkey'>            "DeviceInstance" (the old family's second place to look)
//   <device class>\<subkey'>\#          "SymbolicLink" = device-class device path
//   <device class>\<subkey'>\#\Control  "Linked" = 1
// Returns the first failure, or Ok.
RegStatus WriteUsbPrinterKeys(Registry& registry, const std::string& usbId,
                              const std::string& serial, int portNumber);

}  // namespace nalo::platform::virt
