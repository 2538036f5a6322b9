// Fuzz target: how the Linux backend names and matches USB printers: CUPS device URIs
// (usb://MAKE/MODEL?serial=S, parallel:/dev/lpN, anything else), IEEE 1284 device IDs and
// serial numbers. The input is "URI\nDEVICE ID\nSERIAL"; each part is copied to a string of its
// exact size.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/linux/CupsPortNames.h"
#include "platform/linux/UsbQueueUri.h"

using namespace nalo::platform::linuxbackend;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    size_t start = 0;
    while (parts.size() < 2) {
        const size_t nl = input.find('\n', start);
        if (nl == std::string::npos)
            break;
        parts.push_back(input.substr(start, nl - start));
        start = nl + 1;
    }
    parts.push_back(input.substr(start));
    parts.resize(3);
    const std::string& uri = parts[0];
    const std::string& deviceId = parts[1];
    const std::string& serial = parts[2];

    for (const char* key : {"MFG", "MDL", "MANUFACTURER", "MODEL", "SERN", "SN", "CMD"})
        DeviceIdField(deviceId, key);
    if (auto parsed = ParseUsbQueueUri(uri))
        UsbQueueUriMatches(*parsed, deviceId, serial);
    std::vector<CupsQueue> queues(2);
    queues[0].hasDeviceUri = true;
    queues[0].deviceUri = uri;
    queues[1].hasDeviceUri = true;
    queues[1].deviceUri = serial;
    const std::map<std::string, std::string> ports = UsbPortNames(queues);
    PortForDeviceUri(uri, ports);
    IsUsbUri(uri);
    return 0;
}
