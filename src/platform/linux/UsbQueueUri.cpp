// Matching CUPS usb:// device URIs against the printers the kernel driver sees.
#include "platform/linux/UsbQueueUri.h"

#include <vector>

#include "platform/linux/CupsPortNames.h"

namespace nalo::platform::linuxbackend {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string PercentDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A '%' is decoded only when two hex digits follow it. "a%20b" becomes "a b", while "a%2"
        // is copied unchanged.
        if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        } else if (s[i] == '+') {
            out += ' ';
        } else {
            out += s[i];
        }
    }
    return out;
}

// Lower-case ASCII, blanks and underscores as single spaces, no blanks at either end.
std::string Normalise(const std::string& s) {
    std::string out;
    bool blank = false;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '_' || c == '\r' || c == '\n') {
            // A blank run marks a pending space only once text exists, and the space is written
            // before the next character. Leading and trailing blanks therefore vanish: "
            // HP__LaserJet " becomes "hp laserjet".
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        out += c;
    }
    return out;
}

// The model with a leading make and the blank after it removed (both normalised).
std::string WithoutMake(const std::string& model, const std::string& make) {
    if (!make.empty() && model.size() > make.size() && model.compare(0, make.size(), make) == 0 &&
        model[make.size()] == ' ') {
        return model.substr(make.size() + 1);
    }
    return model;
}

std::vector<std::string> ModelForms(const std::string& model, const std::string& make) {
    std::vector<std::string> forms{model};
    std::string stripped = WithoutMake(model, make);
    if (stripped != model)
        forms.push_back(stripped);
    return forms;
}

}  // namespace

std::optional<UsbQueueUri> ParseUsbQueueUri(const std::string& uri) {
    if (!IsUsbUri(uri) || uri.compare(4, 2, "//") != 0)
        return std::nullopt;
    const size_t hostStart = 6;
    size_t hostEnd = uri.find_first_of("/?", hostStart);
    if (hostEnd == std::string::npos)
        hostEnd = uri.size();
    UsbQueueUri out;
    out.make = PercentDecode(uri.substr(hostStart, hostEnd - hostStart));
    size_t queryStart = uri.find('?', hostEnd);
    // The model is the text between the '/' after the host and the '?' or the end. A URI with no
    // path leaves it empty.
    if (hostEnd < uri.size() && uri[hostEnd] == '/') {
        const size_t pathEnd = queryStart == std::string::npos ? uri.size() : queryStart;
        out.model = PercentDecode(uri.substr(hostEnd + 1, pathEnd - hostEnd - 1));
    }
    if (queryStart != std::string::npos) {
        const std::string query = uri.substr(queryStart + 1);
        size_t pos = 0;
        while (pos <= query.size()) {
            size_t end = query.find('&', pos);
            if (end == std::string::npos)
                end = query.size();
            const std::string param = query.substr(pos, end - pos);
            // Only serial= is kept, so interface= and other parameters are ignored. A later
            // serial= overwrites an earlier one.
            if (param.compare(0, 7, "serial=") == 0)
                out.serial = PercentDecode(param.substr(7));
            pos = end + 1;
        }
    }
    return out;
}

std::optional<std::string> DeviceIdField(const std::string& deviceId, const std::string& key) {
    size_t pos = 0;
    while (pos < deviceId.size()) {
        size_t end = deviceId.find(';', pos);
        if (end == std::string::npos)
            end = deviceId.size();
        const size_t colon = deviceId.find(':', pos);
        // Keys are compared after Normalise, so "mdl" matches "MDL". Segments without a colon are
        // skipped, and the value is returned untrimmed: "MFG:HP;MDL:LaserJet 1020;" with key "MDL"
        // gives "LaserJet 1020".
        if (colon != std::string::npos && colon < end &&
            Normalise(deviceId.substr(pos, colon - pos)) == Normalise(key)) {
            return deviceId.substr(colon + 1, end - colon - 1);
        }
        pos = end + 1;
    }
    return std::nullopt;
}

bool UsbQueueUriMatches(const UsbQueueUri& uri, const std::string& deviceId,
                        const std::string& serial) {
    auto field = [&](const char* a, const char* b) {
        auto v = DeviceIdField(deviceId, a);
        if (!v)
            v = DeviceIdField(deviceId, b);
        return v ? Normalise(*v) : std::string();
    };
    const std::string deviceModel = field("MDL", "MODEL");
    // A device that reports no model never matches.
    if (deviceModel.empty())
        return false;
    const std::string deviceMake = field("MFG", "MANUFACTURER");
    const std::string uriModel = Normalise(uri.model);
    const std::string uriMake = Normalise(uri.make);

    bool modelMatches = false;
    for (const auto& d : ModelForms(deviceModel, deviceMake)) {
        for (const auto& u : ModelForms(uriModel, uriMake)) {
            if (d == u)
                modelMatches = true;
        }
    }
    if (!modelMatches)
        return false;

    const std::string wanted = Normalise(uri.serial);
    // Without a serial in the URI, a model match is enough.
    if (wanted.empty())
        return true;
    std::string have = Normalise(serial);
    // An empty serial argument falls back to the ID's SERN field, then its SN field.
    if (have.empty())
        have = field("SERN", "SN");
    return have == wanted;
}

}  // namespace nalo::platform::linuxbackend
