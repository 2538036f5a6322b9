// The virtual printer's settings state: the current value bytes of every setting, kept in a text
// file in the virtual machine's folder so that a later process sees what an earlier one applied.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "sim/PrinterSettingsCatalogue.h"

namespace nalo::sim {

// Not thread-safe: its owner (the printer's settings side) serialises access.
class PrinterSettingsStore {
  public:
    // path: the state file; empty keeps the state in memory only.
    explicit PrinterSettingsStore(std::string path = "") : path_(std::move(path)) {}

    const std::string& Path() const { return path_; }

    // Reads the file: one line per setting, four hex digits of the identifier, "=", the value
    // bytes in hex ("0102=01"). Lines starting with "#" and lines that do not parse are skipped.
    // Returns false when the file is missing or unreadable (the state is then left empty).
    bool Load();
    // Writes every value (identifier order) to a temporary file beside the state file and renames
    // it over the old one, so a reader never sees half a file. Returns false on failure, with the
    // system's reason in *error when given.
    bool Save(std::string* error = nullptr) const;

    // Several processes may drive printers of one machine: a change reads the file, changes it
    // and writes it back under this lock (an flock on the state file's ".lock" beside it), so
    // concurrent changes to different settings all survive. Nothing happens for an in-memory
    // store.
    class FileLock {
      public:
        explicit FileLock(const PrinterSettingsStore& store);
        ~FileLock();
        FileLock(const FileLock&) = delete;
        FileLock& operator=(const FileLock&) = delete;

      private:
        int fd_ = -1;
    };

    const Bytes* Get(uint16_t id) const;
    void Set(uint16_t id, Bytes value) { values_[id] = std::move(value); }
    void Erase(uint16_t id) { values_.erase(id); }
    const std::map<uint16_t, Bytes>& Values() const { return values_; }

  private:
    std::string path_;
    std::map<uint16_t, Bytes> values_;
};

}  // namespace nalo::sim
