// Long pauses that a person at a terminal should see: a pause of over a second is taken in
// one-second steps, and whoever shows progress (the command-line front end, on a terminal) is told
// after each step. The layers below the front end only say what they wait for.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/Clock.h"

namespace nalo::platform {

// what: "waiting for the printer's buffers"; elapsedMs of totalMs so far; done: the wait is over
// (the last call of a wait, also when nothing else was shown).
using WaitReporter =
    std::function<void(const std::string& what, uint32_t elapsedMs, uint32_t totalMs, bool done)>;

// The process's reporter (empty: none). Set once by the front end before any work starts.
void SetWaitReporter(WaitReporter reporter);

// Pauses ms milliseconds of clock's time, exactly as clock.SleepMs(ms) would in total; a pause
// over a second is reported to the reporter as it goes.
void SleepWithProgress(Clock& clock, uint32_t ms, const std::string& what);

}  // namespace nalo::platform
