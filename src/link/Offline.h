// Taking the printer offline before settings are written and online afterwards: a conversation
// on a USB port, a written request on a file or parallel port.
#pragma once

#include <cstdint>
#include <string>

namespace nalo::link {

// Writes the file form of the request (start packet first) into handle: 0 or -3.
int FileOffline(int handle, uint8_t offline);

// The USB conversation on devicePath: 0, -1, -3, -4, -5, -6 or -7.
int UsbOffline(const std::string& devicePath, uint8_t offline);

}  // namespace nalo::link
