// The printers this machine took offline and has not yet brought back online, kept in a small
// file in the state folder. A process killed in between (kill -9, power loss) leaves its entry;
// the next process that opens that printer finds it and brings the printer online first.
#pragma once

#include <string>

namespace nalo::link {

// stateDir empty: no journal is kept. Every call is made under the machine lock.
bool JournalHasPort(const std::string& stateDir, const std::string& portName);
void JournalAddPort(const std::string& stateDir, const std::string& portName);
void JournalRemovePort(const std::string& stateDir, const std::string& portName);

std::string JournalPath(const std::string& stateDir);

}  // namespace nalo::link
