// Port names for CUPS queues, derived from their device URIs.
#include "platform/linux/CupsPortNames.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace nalo::platform::linuxbackend {

namespace {

// Turns CUPS device URIs into spooler port names. A case-insensitive scheme test picks out usb:
// URIs, and UsbPortNames numbers the distinct ones. PortForDeviceUri either looks a URI up in that
// numbering or rewrites parallel:/dev/lpN as LPT(N+1). The map must come from the same queue list
// whose URIs are then looked up; a usb: URI missing from it falls back to its own text.
bool HasSchemePrefix(const std::string& uri, const char* scheme) {
    size_t i = 0;
    for (; scheme[i]; ++i) {
        // A URI shorter than the scheme fails here instead of reading past its end.
        if (i >= uri.size())
            return false;
        char c = uri[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != scheme[i])
            return false;
    }
    return true;
}

}  // namespace

bool IsUsbUri(const std::string& uri) {
    return HasSchemePrefix(uri, "usb:");
}

std::map<std::string, std::string> UsbPortNames(const std::vector<CupsQueue>& queues) {
    std::set<std::string> uris;  // sorted by bytes, each once
    for (const auto& q : queues) {
        if (q.hasDeviceUri && IsUsbUri(q.deviceUri))
            uris.insert(q.deviceUri);
    }
    std::map<std::string, std::string> ports;
    int number = 0;
    for (const auto& uri : uris) {
        char name[16];
        std::snprintf(name, sizeof name, "USB%03d", ++number);
        ports[uri] = name;
    }
    return ports;
}

std::string PortForDeviceUri(const std::string& uri,
                             const std::map<std::string, std::string>& usbPorts) {
    if (IsUsbUri(uri)) {
        auto it = usbPorts.find(uri);
        return it != usbPorts.end() ? it->second : uri;
    }
    // parallel:/dev/lpN, N decimal digits only; /dev/parport0 and the like keep their URI.
    static const std::string kDevLp = "/dev/lp";
    const size_t at = 9;  // after "parallel:"
    // The scheme test runs first, so the URI is long enough for compare to start at offset 9.
    if (HasSchemePrefix(uri, "parallel:") && uri.compare(at, kDevLp.size(), kDevLp) == 0) {
        const std::string digits = uri.substr(at + kDevLp.size());
        if (!digits.empty() && digits.size() <= 6 &&
            std::all_of(digits.begin(), digits.end(),
                        [](char c) { return c >= '0' && c <= '9'; })) {
            // parallel:/dev/lp0 gives LPT1 and parallel:/dev/lp2 gives LPT3; at most six digits
            // keeps stol in range.
            return "LPT" + std::to_string(std::stol(digits) + 1);
        }
    }
    return uri;
}

}  // namespace nalo::platform::linuxbackend
