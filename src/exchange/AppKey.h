// The application's key in the registry (under HKEY_LOCAL_MACHINE) and the reset delay stored in
// it: read by the exchange before it restarts a printer, and by the start-up.
#pragma once

#include <cstdint>

namespace nalo::exchange {

inline constexpr const char* kAppKey = "Software\\Corvane\\Nalo Setup\\NALO80";
// Milliseconds to wait after a reset; the value carries no brand suffix and is never written.
inline constexpr const char* kResetDelayValue = "ResetDelay";
inline constexpr uint32_t kDefaultResetDelayMs = 5000;

}  // namespace nalo::exchange
