// The fixed NPA packets the exchange sends besides the settings read and write commands, and the
// model codes by which a supported printer is recognised.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nalo::exchange {

// Model query; reply byte 9 is the model code.
inline constexpr uint8_t kModelQuery[] = {0xA5, 0x00, 0x06, 0x50, 0xE0, 0xEB, 0x00, 0x00, 0xB2};
inline constexpr size_t kModelCodeOffset = 9;
// Codes of the supported model: through the bidi library, and through the printer link.
inline constexpr char kBidiModelCodes[] = "+-5>?FI";
inline constexpr char kLinkModelCodes[] = "+-5>FI";

// Preparatory packet sent on a USB port before the model query; accepted reply: 03 04 20 at
// bytes 4 to 6.
inline constexpr uint8_t kPreparatory[] = {0xA5, 0x00, 0x06, 0x50, 0x03, 0x04, 0x20, 0x20, 0x20};

// Ports query; reply byte 6 = number of interfaces, bytes 7.. one code each.
inline constexpr uint8_t kPortsQuery[] = {0xA5, 0x00, 0x03, 0x50, 0xE0, 0x71};

// Restore factory defaults.
inline constexpr uint8_t kRestoreDefaults[] = {0xA5, 0x00, 0x05, 0x50, 0xE0, 0xE7, 0x08, 0x00};

// Model text of a printer that answered as the supported model, and of a parallel port.
inline constexpr char kSupportedModelText[] = "Corvane Q380";
inline constexpr char kUnavailableText[] = "Unavailable";

// Reply buffer sizes the exchange hands to the link or the library.
inline constexpr uint32_t kSmallReplyCapacity = 64;
inline constexpr uint32_t kReadReplyCapacity = 8192;

}  // namespace nalo::exchange
