// Operating-system facts the program asks for: family and version, time of day, tick count and
// the user's documents folder.
#pragma once

#include <cstdint>
#include <string>

namespace nalo::platform {

class System {
  public:
    virtual ~System() = default;

    // 0 unknown, 1 the old consumer family, 2 the modern family.
    virtual int OsFamily() = 0;
    virtual int MajorVersion() = 0;
    // "HH:MM:SS" local time.
    virtual std::string TimeOfDay() = 0;
    // Milliseconds since system start.
    virtual long TickCount() = 0;
    // The user's documents folder (may be empty when unknown).
    virtual std::string DocumentsFolder() = 0;
};

}  // namespace nalo::platform
