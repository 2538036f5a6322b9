// NPA packet bytes as the virtual printer sees them: the fixed start packet, the header fields,
// packet building and the hex text used by wire logs and tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nalo::sim {

using Bytes = std::vector<uint8_t>;

namespace npa {

constexpr uint8_t kStartByte = 0xA5;
constexpr size_t kHeaderSize = 5;  // start byte, 16-bit length, flags, command

constexpr uint8_t kFlagResponseRequested = 0x10;
constexpr uint8_t kFlagContinuation = 0x20;
constexpr uint8_t kFlagsCommandError = 0x88;  // both bits 0x80 and 0x08 mark a command error

// Flags of an ordinary reply or alert from the printer: the request's own 0x40 bit, nothing else.
constexpr uint8_t kReplyFlags = 0x40;

constexpr uint8_t kCmdSettings = 0xE0;     // registration, offline/online, model query, settings
constexpr uint8_t kCmdPreparatory = 0x03;  // the probe's preparatory packet
constexpr uint8_t kCmdOfflineAlert = 0xF0;
constexpr uint8_t kCmdIgnoredAlert = 0xFF;
constexpr uint8_t kFirstOtherAlert = 0xF1;
constexpr uint8_t kLastOtherAlert = 0xFE;

// The 19-byte start packet the host writes before every packet.
constexpr std::array<uint8_t, 19> kStartPacket = {0xA5, 0x00, 0x10, 0x80, 0xA4, 0x5B, 0xA4,
                                                  0x5B, 0x10, 0xEF, 0xA4, 0x5B, 0x11, 0xEE,
                                                  0x00, 0xFF, 0x13, 0xEC, 0x2E};

// A packet of flags, command and data with its length field filled in (data at most 65533 bytes).
Bytes Packet(uint8_t flags, uint8_t command, const Bytes& data);

// Field access on a whole packet (at least kHeaderSize bytes).
inline uint16_t LengthField(const Bytes& p) {
    return static_cast<uint16_t>(p[1] << 8 | p[2]);
}
inline uint8_t Flags(const Bytes& p) {
    return p[3];
}
inline uint8_t Command(const Bytes& p) {
    return p[4];
}
inline Bytes Data(const Bytes& p) {
    return Bytes(p.begin() + kHeaderSize, p.end());
}
bool IsStartPacket(const Bytes& p);

// "A5 00 04 50 E0 03 40": upper-case hex, bytes separated by one blank.
std::string Hex(const uint8_t* data, size_t count);
inline std::string Hex(const Bytes& b) {
    return Hex(b.data(), b.size());
}
// Parses hex text; blanks, line breaks and "|" between bytes are ignored (tests write fields
// apart). Nothing when a character is not a hex digit or a byte is left half.
std::optional<Bytes> ParseHex(std::string_view text);

}  // namespace npa
}  // namespace nalo::sim
