// NPA packet bytes: building, recognising the start packet, hex text.
#include "sim/NpaWire.h"

#include <algorithm>

namespace nalo::sim::npa {

Bytes Packet(uint8_t flags, uint8_t command, const Bytes& data) {
    // The length covers flags and command plus data. One data byte gives length 3 and the bytes A5
    // 00 03 flags command data.
    const size_t length = data.size() + 2;
    Bytes p;
    p.reserve(length + 3);
    p.push_back(kStartByte);
    p.push_back(static_cast<uint8_t>(length >> 8));
    p.push_back(static_cast<uint8_t>(length & 0xFF));
    p.push_back(flags);
    p.push_back(command);
    p.insert(p.end(), data.begin(), data.end());
    return p;
}

bool IsStartPacket(const Bytes& p) {
    // Requires both the same size and the same bytes, so a packet that merely begins with the
    // start bytes does not match.
    return p.size() == kStartPacket.size() && std::equal(p.begin(), p.end(), kStartPacket.begin());
}

std::string Hex(const uint8_t* data, size_t count) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    // Each byte takes two digits plus a blank, hence count * 3. {0xA5, 0x0F} gives "A5 0F", and a
    // count of zero gives "".
    s.reserve(count * 3);
    for (size_t i = 0; i < count; ++i) {
        if (i)
            s.push_back(' ');
        s.push_back(digits[data[i] >> 4]);
        s.push_back(digits[data[i] & 0x0F]);
    }
    return s;
}

std::optional<Bytes> ParseHex(std::string_view text) {
    Bytes out;
    // high holds the first digit of a byte still waiting for its second, or -1 when no digit is
    // pending.
    int high = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9') {
            v = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            v = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            v = c - 'A' + 10;
        } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '|') {
            if (high >= 0)
                return std::nullopt;  // separators only between whole bytes
            continue;
        } else {
            return std::nullopt;
        }
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    // "A50" ends with half a byte and fails. "A 5" fails earlier because a separator falls inside
    // a byte. Empty text gives an empty result.
    if (high >= 0)
        return std::nullopt;
    return out;
}

}  // namespace nalo::sim::npa
