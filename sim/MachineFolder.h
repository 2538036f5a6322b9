// A virtual machine folder read without opening the machine (naloctl virtual show and set): its
// description, what each parallel port received, and its spooler objects. The folder's layout is
// known here and in VirtualMachine alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Spooler.h"
#include "sim/MachineConfig.h"

namespace nalo::sim {

// True when dir holds a complete machine (its description is there).
bool HoldsMachine(const std::string& dir);

// The machine's description; nothing (and *error) when dir holds no machine or it is unreadable.
std::optional<MachineConfig> LoadMachineFolder(const std::string& dir, std::string* error);

// Everything delivered to the parallel port so far (empty when nothing was).
std::vector<uint8_t> ReadDelivery(const std::string& dir, const std::string& port);

// The machine's spooler objects as the registry holds them; empty when it holds none.
std::vector<platform::SpoolerObject> ReadSpoolerObjects(const std::string& dir);

}  // namespace nalo::sim
