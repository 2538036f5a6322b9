// The link's diagnostic trace file: entry format, level bits, hex dump lines.
#include "link/DiagnosticLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "link/LinkState.h"
#include "platform/System.h"

namespace nalo::link {

// Stores the file, the time source and the level mask; only the mask is atomic, so Level() may be
// read from any thread while path and system must be set before other threads log.
void DiagnosticLog::Configure(const std::string& path, platform::System* system, uint32_t level) {
    path_ = path;
    system_ = system;
    level_.store(level, std::memory_order_relaxed);
}

// An empty path and a zero mask turn off every later Message, Dump and Reset.
void DiagnosticLog::Clear() {
    Configure(std::string(), nullptr, 0);
}

// Empties the file by opening it with O_TRUNC and closing it at once; with no path, or when the
// open fails, the file stays as it was and nothing is reported.
void DiagnosticLog::Reset() {
    if (path_.empty())
        return;
    int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::close(fd);
}

void DiagnosticLog::Message(uint32_t level, const char* format, ...) {
    // The mask is tested first so nothing is formatted for a filtered level; for example, level 2
    // against mask 17 gives 0.
    if ((level & Level()) == 0)
        return;
    va_list args;
    va_start(args, format);
    VMessage(level, format, args);
    va_end(args);
}

void DiagnosticLog::VMessage(uint32_t level, const char* format, va_list args) {
    if ((level & Level()) == 0 || path_.empty())
        return;
    // Without a system the entry still gets a fixed time and tick 0.
    std::string time = system_ ? system_->TimeOfDay() : std::string("00:00:00");
    char tick[32];
    std::snprintf(tick, sizeof tick, "%ld", system_ ? system_->TickCount() : 0L);
    char message[kLogMessageLimit];
    // vsnprintf drops text past 1023 characters and always leaves room for the terminator.
    std::vsnprintf(message, sizeof message, format, args);

    std::string entry;
    entry.reserve(time.size() + 40 + sizeof message);
    entry.append(time).append(" ").append(tick).append(": ").append(message).append("\n");
    // One append-mode write per entry keeps the entries of two threads whole.
    int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    size_t done = 0;
    // After a short write the loop goes on from where it stopped; an error or a zero-byte write
    // abandons the rest of the entry.
    while (done < entry.size()) {
        ssize_t n = ::write(fd, entry.data() + done, entry.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

std::string DiagnosticLog::DumpLine(const uint8_t* bytes, size_t count) {
    std::string line;
    line.reserve(16 * 3 + 3 + 16);
    char hex[4];
    for (size_t i = 0; i < 16; ++i) {
        if (i < count) {
            std::snprintf(hex, sizeof hex, "%02X ", bytes[i]);
            line.append(hex);
        } else {
            line.append("   ");
        }
    }
    line.append(" | ");
    // With count 5 the hex part still spans 48 characters (15 for the bytes, 33 of padding), so
    // the character column starts at the same place on every line.
    for (size_t i = 0; i < count; ++i) {
        line.push_back(bytes[i] >= 0x20 && bytes[i] <= 0x7E ? static_cast<char>(bytes[i]) : '.');
    }
    return line;
}

void DiagnosticLog::Dump(const uint8_t* bytes, uint16_t count) {
    // Every dump line and the closing entry are level 16; without that bit nothing would be
    // written, so the lines are not even built.
    if ((Level() & kLogData) == 0)
        return;
    for (size_t at = 0; at < count; at += 16) {
        size_t n = count - at < 16 ? count - at : 16;
        Message(kLogData, "%s", DumpLine(bytes + at, n).c_str());
    }
    // With count 0, where bytes may be null, this empty entry is the only one written.
    Message(kLogData, "%s", "");
}

void LogMessage(uint32_t level, const char* format, ...) {
    DiagnosticLog& log = LinkState().log;
    if ((level & log.Level()) == 0)
        return;
    va_list args;
    va_start(args, format);
    log.VMessage(level, format, args);
    va_end(args);
}

void LogDump(const uint8_t* bytes, uint16_t count) {
    LinkState().log.Dump(bytes, count);
}

}  // namespace nalo::link
