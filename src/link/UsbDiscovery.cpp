// USB printer discovery: enumeration of interfaces, device IDs, the custom port name built from
// model and serial number on both sides, the registry's port-to-interface link, and pipe opening.
#include "link/UsbDiscovery.h"

#include <cstdlib>

#include "link/DiagnosticLog.h"
#include "link/LinkState.h"
#include "platform/Clock.h"
#include "platform/Registry.h"

namespace nalo::link {

namespace {

// The result is null when the platform has no USB bus, and callers check for that.
platform::UsbBus* Bus() {
    return LinkState().platform.usb;
}

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

// The match is a case-sensitive substring test anywhere in the ID. Only the spellings listed are
// accepted.
bool IsRecognisedPrinter(const std::string& deviceId) {
    static const char* const kMarks[] = {"Corvane", "CNPAP",    "cnpap",    "Cnpap",   " NPAP,",
                                         " NPAP;",  "ZEVERI00", "zeveri00", "Zeveri00"};
    for (const char* mark : kMarks) {
        if (Contains(deviceId, mark))
            return true;
    }
    return false;
}

int GetModelField(const std::string& deviceId, const char* field, size_t capacity,
                  std::string& value, size_t* fullLength) {
    // The first occurrence of field anywhere in the ID is used. For example, in "MFG:X;MODEL:Ab
    // C;" the field is found at 6, the value begins at 6+5+1=12, and the ';' at 16 gives "Ab C"
    // with length 4.
    size_t at = deviceId.find(field);
    if (at == std::string::npos) {
        LogMessage(kLogTrace, "didn't find [%s] in:\n%s\n", field, deviceId.c_str());
        return 1;
    }
    // The value begins past the field name and the character after it (the colon).
    size_t begin = at + std::char_traits<char>::length(field) + 1;
    // A field name at the very end of the ID, with no character after it, yields an empty value.
    if (begin > deviceId.size())
        begin = deviceId.size();
    size_t end = deviceId.find(';', begin);
    if (end == std::string::npos)
        end = deviceId.size();
    size_t length = end - begin;
    if (fullLength)
        *fullLength = length;
    value = deviceId.substr(begin, length < capacity ? length : capacity);
    return 0;
}

// The whole name is lowered, "USB-" included, and only ASCII A to Z change. For example, model "Lx
// 20" with serial "S9" becomes "usb-lx_20(s9)".
std::string BuildCustomPortName(const std::string& model, const std::string& serial) {
    std::string name = "USB-" + model;
    if (!serial.empty())
        name += "(" + serial + ")";
    for (char& c : name) {
        if (c == ' ')
            c = '_';
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

// The serial is the segment between the first two '#' after the product id, only for the spellings
// "&Pid_" and "&pid_". For example, "x#Vid_1&Pid_2#SN01#y" gives "SN01". A path with fewer than
// two '#' after the product id gives an empty serial.
std::string SerialFromDevicePath(const std::string& devicePath) {
    if (Contains(devicePath, "#Inst_") || Contains(devicePath, "#inst_"))
        return std::string();
    size_t product = devicePath.find("&Pid_");
    if (product == std::string::npos)
        product = devicePath.find("&pid_");
    if (product == std::string::npos)
        return std::string();
    size_t first = devicePath.find('#', product);
    if (first == std::string::npos)
        return std::string();
    size_t second = devicePath.find('#', first + 1);
    if (second == std::string::npos)
        return std::string();
    std::string serial = devicePath.substr(first + 1, second - first - 1);
    return serial.substr(0, kSerialLimit);
}

namespace {

// The serial is everything after the first backslash that follows the product id. For example,
// "USB\VID_1&PID_2\SN01" gives "SN01". A missing or unreadable value gives an empty string, as do
// instances over 50 characters.
std::string SerialUnderClassKey(const platform::Registry& registry, const char* classKey,
                                const std::string& subkey) {
    std::string instance;
    if (registry.ReadString(std::string(classKey) + "\\" + subkey, "DeviceInstance", instance) !=
        platform::RegStatus::Ok) {
        return std::string();
    }
    // The value must fit the 512-byte buffer with its terminator.
    if (instance.size() >= kDeviceInstanceLimit)
        return std::string();
    // A generated instance id carries no serial number.
    if (Contains(instance, "Inst_") || Contains(instance, "inst_") || Contains(instance, "INST_") ||
        instance.size() > 50) {
        return std::string();
    }
    size_t product = instance.find("&PID_");
    if (product == std::string::npos)
        product = instance.find("&pid_");
    if (product == std::string::npos)
        return std::string();
    size_t slash = instance.find('\\', product);
    if (slash == std::string::npos)
        return std::string();
    return instance.substr(slash + 1, kSerialLimit);
}

}  // namespace

std::string SerialFromDeviceInstance(const platform::Registry& registry,
                                     const std::string& devicePath) {
    // Registry subkey names use '#' where the path has '\\'. The printer class key is tried first,
    // and the device class key only when the first gives nothing.
    std::string subkey = devicePath;
    for (char& c : subkey) {
        if (c == '\\')
            c = '#';
    }
    std::string serial = SerialUnderClassKey(registry, kPrinterClassKey, subkey);
    if (serial.empty())
        serial = SerialUnderClassKey(registry, kDeviceClassKey, subkey);
    return serial;
}

std::string GetSerialNumber(const std::string& devicePath) {
    SlcLinkState& state = LinkState();
    // A serial the bus reports wins even when it is empty, and no fallback follows. osFamily 1
    // uses the registry rule; any other value uses the path rule.
    if (platform::UsbBus* usb = Bus()) {
        if (auto direct = usb->DirectSerialNumber(devicePath))
            return direct->substr(0, kSerialLimit);
    }
    if (state.osFamily == 1) {
        if (!state.platform.registry)
            return std::string();
        return SerialFromDeviceInstance(*state.platform.registry, devicePath);
    }
    return SerialFromDevicePath(devicePath);
}

int UsbGetSymbolicNameFromRegistry(const std::string& sysPortName, std::string& symbolicName) {
    platform::Registry* registry = LinkState().platform.registry;
    // The number is read from the characters after the first three. For example, "USB001" gives 1,
    // and names of three characters or fewer give 0.
    long portNumber =
        sysPortName.size() > 3 ? std::strtol(sysPortName.c_str() + 3, nullptr, 10) : 0;
    if (registry) {
        const std::string classKey = kPrinterClassKey;
        std::string subkey;
        for (size_t index = 0;; ++index) {
            platform::RegStatus status = registry->EnumSubKey(classKey, index, subkey);
            // NotFound ends the scan. Any other failure skips that index only.
            if (status == platform::RegStatus::NotFound)
                break;
            if (status != platform::RegStatus::Ok)
                continue;
            // Each candidate is read under the subkey's "#" child. The first subkey whose Port
            // Number matches, whose Control Linked value is 1 and whose SymbolicLink is shorter
            // than kSymbolicNameLimit is the answer.
            const std::string base = classKey + "\\" + subkey + "\\#";
            uint32_t number = 0;
            if (registry->ReadDword(base + "\\Device Parameters", "Port Number", number) !=
                    platform::RegStatus::Ok ||
                number != static_cast<uint32_t>(portNumber)) {
                continue;
            }
            LogMessage(kLogTrace, "UsbGetSymbolicNameFromRegistry(): portNumber:%d matched\n",
                       static_cast<int>(number));
            uint32_t linked = 0;
            if (registry->ReadDword(base + "\\Control", "Linked", linked) !=
                    platform::RegStatus::Ok ||
                linked != 1) {
                continue;
            }
            std::string link;
            if (registry->ReadString(base, "SymbolicLink", link) != platform::RegStatus::Ok ||
                link.size() >= kSymbolicNameLimit) {
                continue;
            }
            symbolicName = link;
            return 1;
        }
    }
    LogMessage(kLogTrace, "UsbGetSymbolicNameFromRegistry(): sysPortName:%s returning API_FAIL\n",
               sysPortName.c_str());
    return 0;
}

bool GetUsbDeviceIdString(const std::string& path, std::string& deviceId, size_t& count) {
    platform::UsbBus* usb = Bus();
    if (!usb)
        return false;
    std::optional<std::vector<uint8_t>> raw = usb->DeviceIdRequest(path, kDeviceIdBufferSize);
    if (!raw)
        return false;
    // The first two bytes are the ID's length prefix.
    size_t returned = raw->size() < kDeviceIdBufferSize ? raw->size() : kDeviceIdBufferSize;
    // For example, 10 returned bytes give an 8-byte ID and a count of 9, the text plus its
    // terminator. Fewer than 2 bytes give an empty ID with a count of 1.
    size_t n = returned >= 2 ? returned - 2 : 0;
    std::string id(reinterpret_cast<const char*>(raw->data()) + (returned >= 2 ? 2 : 0), n);
    if (n == kDeviceIdBufferSize)
        id.back() = '\0';
    // The ID is text: it ends at its first zero byte.
    deviceId = id.c_str();
    count = n < kDeviceIdBufferSize ? n + 1 : kDeviceIdBufferSize;
    LogMessage(kLogTrace, "GetUsbDeviceIdString() - %s\n", deviceId.c_str());
    return true;
}

namespace {

// The checks run in the order written, and the first failing one drops the interface. The serial
// is looked up before the model field is checked.
void ExamineInterface(const std::string& devicePath, std::vector<UsbPortEntry>& entries) {
    // The result is not checked here: only EnumerateUsbPrinters calls this, after making sure a
    // bus exists.
    platform::UsbBus* usb = Bus();
    if (devicePath.size() > kMaxDevicePath) {
        LogMessage(kLogTrace, "SlcOpenPort(USB) - device path longer than %d characters: %s\n",
                   static_cast<int>(kMaxDevicePath), devicePath.c_str());
        return;
    }
    if (!usb->CanOpen(devicePath)) {
        LogMessage(kLogTrace, "SlcOpenPort(USB) - couldn't open %s\n", devicePath.c_str());
        return;
    }
    std::string deviceId;
    size_t count = 0;
    if (!GetUsbDeviceIdString(devicePath, deviceId, count))
        return;
    if (!IsRecognisedPrinter(deviceId)) {
        LogMessage(kLogTrace, "not a recognized printer\n");
        return;
    }
    std::string serial = GetSerialNumber(devicePath);
    std::string model;
    if (GetModelField(deviceId, "MODEL", kEnumeratedModelLimit, model) != 0)
        return;
    // The list is capped at kUsbDeviceIndexes entries.
    if (entries.size() >= static_cast<size_t>(kUsbDeviceIndexes))
        return;
    entries.push_back({BuildCustomPortName(model, serial), devicePath, deviceId});
}

}  // namespace

// A missing index does not end the scan, so gaps are skipped. The printer class is scanned only
// when no device class interface exists at any index. found reports interfaces present, so it can
// be true while the list is empty because none were recognised.
std::vector<UsbPortEntry> EnumerateUsbPrinters(bool* anyInterfaceFound) {
    std::vector<UsbPortEntry> entries;
    bool found = false;
    platform::UsbBus* usb = Bus();
    if (usb) {
        for (platform::UsbInterfaceClass cls :
             {platform::UsbInterfaceClass::Device, platform::UsbInterfaceClass::Printer}) {
            for (int index = 0; index < kUsbDeviceIndexes; ++index) {
                std::optional<std::string> path = usb->EnumerateInterface(cls, index);
                if (!path) {
                    LogMessage(kLogOutline, "SlcOpenPort(USB) - no device interface at %d\n",
                               index);
                    continue;
                }
                LogMessage(kLogTrace, "SlcOpenPort(USB) - found device at %d\n", index);
                found = true;
                ExamineInterface(*path, entries);
            }
            LogMessage(kLogTrace, "SlcOpenPort(USB) - after loop, bFound=%s",
                       found ? "true" : "false");
            if (found)
                break;
        }
    }
    if (anyInterfaceFound)
        *anyInterfaceFound = found;
    return entries;
}

// The symbolic link comes from the registry or from the bus, as the bus chooses. Both the device
// ID and the serial are read through that link, and the model is cut to kRegistryModelLimit.
std::string CustomPortNameOfPort(const std::string& portName) {
    platform::UsbBus* usb = Bus();
    if (!usb)
        return std::string();
    std::string symbolicName;
    if (usb->UsesRegistryDeviceClasses()) {
        if (UsbGetSymbolicNameFromRegistry(portName, symbolicName) == 0)
            return std::string();
    } else {
        std::optional<std::string> link = usb->PortSymbolicName(portName);
        if (!link)
            return std::string();
        symbolicName = *link;
    }
    std::string deviceId;
    size_t count = 0;
    if (!GetUsbDeviceIdString(symbolicName, deviceId, count))
        return std::string();
    std::string model;
    if (GetModelField(deviceId, "MODEL", kRegistryModelLimit, model) != 0)
        return std::string();
    return BuildCustomPortName(model, GetSerialNumber(symbolicName));
}

// The whole bus is enumerated before the port's own name is built. When several interfaces share a
// name, the first in enumeration order is returned.
std::optional<UsbPrinterMatch> FindUsbPrinter(const std::string& portName) {
    bool found = false;
    std::vector<UsbPortEntry> entries = EnumerateUsbPrinters(&found);
    if (!found)
        return std::nullopt;
    std::string customName = CustomPortNameOfPort(portName);
    if (customName.empty())
        return std::nullopt;
    LogMessage(kLogTrace, "SlcOpenPort(USB) - pCustomPortName=%s, numPortsFound=%d\n",
               customName.c_str(), static_cast<int>(entries.size()));
    for (const UsbPortEntry& entry : entries) {
        if (entry.szPortName != customName)
            continue;
        LogMessage(kLogOutline, "SlcOpenPort(USB) - found port %s, device path is %s\n",
                   entry.szPortName.c_str(), entry.devicePath.c_str());
        return UsbPrinterMatch{entry.devicePath, entry.szDevID};
    }
    return std::nullopt;
}

// A missing bus counts as a failed attempt, with error left at 0. The pause follows the second
// failure too, so a total failure costs two 100 ms pauses.
std::unique_ptr<platform::UsbPipe> OpenUsbHandle(const std::string& devicePath,
                                                 const char* pipeName,
                                                 const std::function<void(uint32_t)>& pause) {
    platform::UsbBus* usb = Bus();
    for (int attempt = 0; attempt < 2; ++attempt) {
        int error = 0;
        std::unique_ptr<platform::UsbPipe> pipe;
        if (usb)
            pipe = usb->OpenPipe(devicePath, pipeName, &error);
        if (pipe)
            return pipe;
        LogMessage(kLogTrace, "GetDeviceHandle() - couldn't open %s\\%s, error %d\n",
                   devicePath.c_str(), pipeName, error);
        if (pause) {
            pause(100);
        } else {
            LinkClock().SleepMs(100);
        }
    }
    return nullptr;
}

}  // namespace nalo::link
