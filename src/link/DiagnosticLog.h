// The link's diagnostic trace: level-filtered entries "time tick: message" appended to one file,
// and hex dumps of packets, so a support engineer can follow a conversation byte by byte.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <string>

namespace nalo::platform {
class System;
}

namespace nalo::link {

// Levels are bits of the LoggingLevel mask, not a threshold.
enum LogLevel : uint32_t {
    kLogOutline = 1,  // public operations: entry, branch, result
    kLogTrace = 2,    // every internal step
    kLogData = 16,    // hex dumps and the headers announcing them
};

// Messages longer than this are cut.
constexpr size_t kLogMessageLimit = 1024;

// Thread contract: Configure/Clear run on the application thread while no reader thread runs;
// Message and Dump may be called from any thread. Each entry is one open-append-write-close, so
// entries of two threads never mix within a line.
class DiagnosticLog {
  public:
    void Configure(const std::string& path, platform::System* system, uint32_t level);
    void Clear();

    uint32_t Level() const { return level_.load(std::memory_order_relaxed); }
    const std::string& Path() const { return path_; }

    // Empties the file (each run starts with an empty log).
    void Reset();

    void Message(uint32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void VMessage(uint32_t level, const char* format, va_list args);

    // Writes the bytes as dump lines at level 16 followed by an empty entry; count is a 16-bit
    // number as the callers pass it.
    void Dump(const uint8_t* bytes, uint16_t count);

    // One dump line for up to 16 bytes: "%02X " per byte or three spaces, " | ", then the bytes
    // as characters (0x20..0x7E, else ".").
    static std::string DumpLine(const uint8_t* bytes, size_t count);

  private:
    std::atomic<uint32_t> level_{0};
    std::string path_;                    // set while no other thread logs
    platform::System* system_ = nullptr;  // set while no other thread logs
};

// The log of the process-wide link state.
void LogMessage(uint32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogDump(const uint8_t* bytes, uint16_t count);

}  // namespace nalo::link
