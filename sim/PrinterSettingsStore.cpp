// Persists the virtual printer's settings state as "IDENTIFIER=VALUEHEX" lines, written whole
// or not at all, changed under a lock shared by every process of the machine.
#include "sim/PrinterSettingsStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/AtomicFile.h"

namespace nalo::sim {

namespace {

// Returns -1 for any character that is not a hex digit, in either case.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Odd-length text fails, and empty text gives empty bytes and true. On a bad digit, *out may hold
// the bytes read before it.
bool ParseHex(const std::string& text, Bytes* out) {
    if (text.size() % 2 != 0)
        return false;
    out->clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = HexDigit(text[i]);
        int lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out->push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return true;
}

}  // namespace

bool PrinterSettingsStore::Load() {
    values_.clear();
    if (path_.empty())
        return false;
    std::ifstream in(path_, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        size_t eq = line.find('=');
        Bytes id;
        Bytes value;
        // The '=' must be at index 4, so the identifier is exactly four hex digits. The value may
        // be empty ("0102=" stores empty bytes). A later line for the same identifier replaces an
        // earlier one.
        if (eq != 4 || !ParseHex(line.substr(0, 4), &id) || !ParseHex(line.substr(5), &value)) {
            continue;
        }
        values_[static_cast<uint16_t>(id[0] << 8 | id[1])] = value;
    }
    return true;
}

// A store with no path keeps its state in memory, so there is nothing to write and the call
// succeeds.
bool PrinterSettingsStore::Save(std::string* error) const {
    if (path_.empty())
        return true;
    std::string text = "# virtual printer settings: identifier=value bytes\n";
    // Eight bytes hold "%04X=" plus its terminator; identifiers are 16-bit, so they never need
    // more than four digits.
    char buf[8];
    for (const auto& [id, value] : values_) {
        std::snprintf(buf, sizeof buf, "%04X=", id);
        text += buf;
        for (uint8_t b : value) {
            std::snprintf(buf, sizeof buf, "%02X", b);
            text += buf;
        }
        text += '\n';
    }
    const int failed = platform::WriteFileAtomically(path_, text);
    if (failed != 0 && error)
        *error = platform::ErrorText(failed);
    return failed == 0;
}

PrinterSettingsStore::FileLock::FileLock(const PrinterSettingsStore& store) {
    if (store.path_.empty())
        return;
    // The lock lives on a separate ".lock" file because Save renames a new file over the state
    // file. A lock on the state file itself would stay on the replaced file.
    fd_ = ::open((store.path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0)
        return;  // a folder that cannot hold the lock cannot hold the state either: Save says so
    // flock is retried only when a signal interrupts it; any other failure leaves the store
    // unlocked with the descriptor still open.
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
}

PrinterSettingsStore::FileLock::~FileLock() {
    // Closing the descriptor releases the flock.
    if (fd_ >= 0)
        ::close(fd_);  // lets go of the lock
}

const Bytes* PrinterSettingsStore::Get(uint16_t id) const {
    auto it = values_.find(id);
    return it == values_.end() ? nullptr : &it->second;
}

}  // namespace nalo::sim
