// The PORT argument of the port commands (read, apply, probe, ports, defaults): a printer port
// name, never a file. A name that is not a port would otherwise reach the link, which takes any
// other text for a file path and writes packets into it.
#pragma once

#include <string>
#include <vector>

#include "app/Session.h"

namespace nalo::cli {

// "usb001" -> "USB001", "Lpt1" -> "LPT1": USBnnn (001 to 999) or LPTn (1 to 99), any letter
// case. False with a message for anything else.
bool NormalisePortName(const std::string& given, std::string& port, std::string& error);

// The ports the session's machine has: the virtual machine's; on the real machine the USB and
// parallel ports of the print queues and the parallel ports with a device node (/dev/lpN is
// LPT(N+1)).
std::vector<std::string> MachinePortNames(const app::Session& session);

// False with a message (naming the ports there are) when the machine has no such port, or, on the
// real machine, when a parallel port's device node cannot be written.
bool CheckMachineHasPort(const app::Session& session, const std::string& port, std::string& error);

}  // namespace nalo::cli
