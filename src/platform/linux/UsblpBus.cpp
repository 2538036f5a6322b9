// The kernel USB printer class driver as the link's USB bus.
#include "platform/linux/UsblpBus.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/linux/UsbQueueUri.h"

namespace nalo::platform::linuxbackend {

namespace {

// Presents the kernel's usblp printers as a USB bus. Printers appear as lpN under
// <sys>/class/usbmisc, are addressed as <dev>/usb/lpN, and are described by their sysfs
// ieee1284_id and serial attributes. EnumerateInterface and PortSymbolicName both walk
// PrinterNumbers in ascending order. PortSymbolicName maps a spooler port name to a node: portUri_
// supplies the queue's URI, which is matched against each printer's device ID and serial. Pipes
// and the open test go through the shared node table.
std::optional<std::string> ReadAttribute(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A read error drops the attribute. Trailing newlines and NUL bytes are removed, so "ABC123\n"
    // gives "ABC123".
    if (in.bad())
        return std::nullopt;
    // sysfs attributes end in a newline (ieee1284_id does not); a device ID never ends in one.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\0'))
        text.pop_back();
    return text;
}

std::optional<int> ParseLpNumber(const std::string& name) {
    // Accepts "lp" followed by one to six digits, which keeps the number within int; "lp" alone
    // and "lpx" are rejected.
    if (name.size() < 3 || name.size() > 8 || name.compare(0, 2, "lp") != 0)
        return std::nullopt;
    int n = 0;
    for (size_t i = 2; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return std::nullopt;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

}  // namespace

UsblpBus::UsblpBus(std::string sysRoot, std::string devRoot, PortUriFn portUri, OpenDeviceFn open)
    : sysRoot_(std::move(sysRoot)),
      devRoot_(std::move(devRoot)),
      portUri_(std::move(portUri)),
      nodes_(std::make_shared<UsblpNodeTable>(std::move(open))) {}

std::vector<int> UsblpBus::PrinterNumbers() const {
    std::vector<int> numbers;
    DIR* dir = opendir((sysRoot_ + "/class/usbmisc").c_str());
    if (!dir)
        return numbers;
    while (const dirent* e = readdir(dir)) {
        if (auto n = ParseLpNumber(e->d_name))
            numbers.push_back(*n);
    }
    closedir(dir);
    // readdir order is unspecified. Sorting numerically puts lp2 before lp10, so an index refers
    // to the same printer from call to call while the set is unchanged.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

std::optional<std::string> UsblpBus::EnumerateInterface(UsbInterfaceClass cls, int index) {
    (void)cls;
    const auto numbers = PrinterNumbers();
    // The index counts printers that exist, not N: with lp0 and lp3 present, index 1 is
    // <dev>/usb/lp3.
    if (index < 0 || static_cast<size_t>(index) >= numbers.size())
        return std::nullopt;
    return devRoot_ + "/usb/lp" + std::to_string(numbers[index]);
}

bool UsblpBus::CanOpen(const std::string& devicePath) {
    // A node this bus already holds open counts as openable without being opened again.
    if (nodes_->IsOpen(devicePath))
        return true;
    int error = 0;
    // A pipe opened and dropped at once is exactly the open test: it opens and closes the node
    // under the table's lock, so it never collides with a pipe of this bus.
    return nodes_->Open(devicePath, "PIPE00", &error) != nullptr;
}

std::optional<int> UsblpBus::NumberOfPath(const std::string& devicePath) const {
    const std::string prefix = devRoot_ + "/usb/";
    if (devicePath.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    return ParseLpNumber(devicePath.substr(prefix.size()));
}

std::string UsblpBus::SysfsDir(int number) const {
    return sysRoot_ + "/class/usbmisc/lp" + std::to_string(number);
}

std::optional<std::string> UsblpBus::DeviceId(int number) const {
    auto id = ReadAttribute(SysfsDir(number) + "/device/ieee1284_id");
    if (!id || id->empty())
        return std::nullopt;
    return id;
}

std::string UsblpBus::Serial(int number, const std::string& deviceId) const {
    // device is the printer's USB interface; its parent directory is the USB device.
    if (auto serial = ReadAttribute(SysfsDir(number) + "/device/../serial")) {
        if (!serial->empty())
            return *serial;
    }
    if (auto sern = DeviceIdField(deviceId, "SERN"))
        return *sern;
    if (auto sn = DeviceIdField(deviceId, "SN"))
        return *sn;
    return std::string();
}

std::optional<std::vector<uint8_t>> UsblpBus::DeviceIdRequest(const std::string& devicePath,
                                                              size_t outCapacity) {
    const auto number = NumberOfPath(devicePath);
    if (!number)
        return std::nullopt;
    const auto id = DeviceId(*number);
    if (!id)
        return std::nullopt;
    // The reply is a two-byte big-endian length that counts itself, followed by the ID; a 10-byte
    // ID gives 0x00 0x0C and then those bytes. Over 0xFFFF the length is capped and the ID cut to
    // fit. The reply is then cut to outCapacity, so the length field may exceed the bytes
    // returned.
    const size_t total = std::min<size_t>(id->size() + 2, 0xFFFF);
    std::vector<uint8_t> out;
    out.reserve(std::min(total, outCapacity));
    out.push_back(static_cast<uint8_t>(total >> 8));
    out.push_back(static_cast<uint8_t>(total & 0xFF));
    out.insert(out.end(), id->begin(), id->begin() + static_cast<long>(total - 2));
    if (out.size() > outCapacity)
        out.resize(outCapacity);
    return out;
}

std::optional<std::string> UsblpBus::PortSymbolicName(const std::string& sysPortName) {
    if (!portUri_)
        return std::nullopt;
    const auto uriText = portUri_(sysPortName);
    if (!uriText)
        return std::nullopt;
    const auto uri = ParseUsbQueueUri(*uriText);
    if (!uri)
        return std::nullopt;
    // The first printer in ascending lp order whose ID and serial match the URI wins. Printers
    // without a device ID are skipped.
    for (int number : PrinterNumbers()) {
        const auto id = DeviceId(number);
        if (!id)
            continue;
        if (UsbQueueUriMatches(*uri, *id, Serial(number, *id))) {
            return devRoot_ + "/usb/lp" + std::to_string(number);
        }
    }
    return std::nullopt;
}

std::optional<std::string> UsblpBus::DirectSerialNumber(const std::string& devicePath) {
    const auto number = NumberOfPath(devicePath);
    // A path outside <dev>/usb/ gives an empty serial, not nothing.
    if (!number)
        return std::string();
    // A printer without a readable ID still yields its USB serial; only the SERN/SN fallback is
    // lost.
    return Serial(*number, DeviceId(*number).value_or(std::string()));
}

std::unique_ptr<UsbPipe> UsblpBus::OpenPipe(const std::string& devicePath,
                                            const std::string& pipeName, int* error) {
    return nodes_->Open(devicePath, pipeName, error);
}

}  // namespace nalo::platform::linuxbackend
