// The text of a ports-query reply: "Ports:" and the names of the printer's host interfaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace nalo::exchange {

// Reads the interface count at byte 6 and the codes from byte 7 of reply[0 .. length); codes
// beyond the received bytes are not read. Parallel 0, USB 7, Network 2/3/9, others nothing.
std::string PrinterPortsText(const uint8_t* reply, size_t length);

}  // namespace nalo::exchange
