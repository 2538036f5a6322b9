// The progress line for long pauses, shown on standard error only when it is a terminal: a script
// reading naloctl's output never sees it.
#pragma once

#include <cstdint>
#include <string>

namespace nalo::cli {

// "waiting for the printer's buffers ... 3s": the whole seconds waited so far.
std::string WaitProgressText(const std::string& what, uint32_t elapsedMs);

// Shows every long pause on standard error when that is a terminal; does nothing otherwise.
void ShowWaitsOnTerminal();

}  // namespace nalo::cli
