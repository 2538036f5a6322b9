// DeviceClasses keys of a virtual USB printer.
#include "platform/virtual/VirtualUsbRegistry.h"

#include "platform/AsciiCase.h"
#include "platform/virtual/VirtualUsbBus.h"

namespace nalo::platform::virt {

namespace {}  // namespace

// The class key joins kDeviceClassesKey and the printer-class guid with one backslash;
// DeviceClassKey below does the same with the device-class guid.
std::string PrinterClassKey() {
    return std::string(kDeviceClassesKey) + "\\" + kPrinterClassGuid;
}

std::string DeviceClassKey() {
    return std::string(kDeviceClassesKey) + "\\" + kDeviceClassGuid;
}

std::string InterfaceSubkey(const std::string& devicePath) {
    std::string name = devicePath;
    for (auto& c : name) {
        if (c == '\\')
            c = '#';
    }
    // The instance part is upper case, the class guid stays as it is.
    auto guid = name.rfind("#{");
    // Without a "#{" the whole name is upper-cased. With one, only the text before the last "#{"
    // is, so the guid keeps its lower case.
    if (guid == std::string::npos)
        return AsciiUpper(name);
    return AsciiUpper(name.substr(0, guid)) + name.substr(guid);
}

std::string DeviceInstanceId(const std::string& usbId, const std::string& serial, int portNumber) {
    // An empty serial is replaced by "INST_" and the port number. Port 3 gives
    // "USB\VID_043D&PID_0091\INST_3", matching the "inst_3" tail that UsbInstance gives the device
    // path.
    std::string tail = serial.empty() ? "INST_" + std::to_string(portNumber) : serial;
    return AsciiUpper("USB\\" + usbId + "\\" + tail);
}

RegStatus WriteUsbPrinterKeys(Registry& registry, const std::string& usbId,
                              const std::string& serial, int portNumber) {
    const std::string instance = UsbInstance(usbId, serial, portNumber);
    const std::string instanceId = DeviceInstanceId(usbId, serial, portNumber);
    // st keeps the first status that is not Ok. Every later step still runs, and its result is
    // dropped, so one failed write does not stop the rest.
    RegStatus st = RegStatus::Ok;
    auto step = [&st](RegStatus s) {
        if (st == RegStatus::Ok)
            st = s;
    };
    // The same instance is written under both class keys. Its device path differs only in the
    // class guid, and only the printer class gets "Port Number".
    for (auto cls : {UsbInterfaceClass::Printer, UsbInterfaceClass::Device}) {
        const std::string path = UsbDevicePath(instance, cls);
        const std::string key =
            (cls == UsbInterfaceClass::Printer ? PrinterClassKey() : DeviceClassKey()) + "\\" +
            InterfaceSubkey(path);
        step(registry.CreateKey(key));
        step(registry.WriteString(key, "DeviceInstance", instanceId));
        step(registry.CreateKey(key + "\\#"));
        step(registry.WriteString(key + "\\#", "SymbolicLink", path));
        if (cls == UsbInterfaceClass::Printer) {
            step(registry.CreateKey(key + "\\#\\Device Parameters"));
            step(registry.WriteDword(key + "\\#\\Device Parameters", "Port Number",
                                     static_cast<uint32_t>(portNumber)));
        }
        step(registry.CreateKey(key + "\\#\\Control"));
        step(registry.WriteDword(key + "\\#\\Control", "Linked", 1));
    }
    return st;
}

}  // namespace nalo::platform::virt
