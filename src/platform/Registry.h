// The registry store: HKEY_LOCAL_MACHINE as a REGEDIT4 text file that a person may read and edit.
// Key paths and value names compare case-insensitively; DWORD and string values; every change is
// written to a temporary file and renamed over the old one, so a crash leaves the old or the new
// file, never a torn one. Write access follows the file's permissions: a user who may not write
// the file (or, when it does not exist yet, its folder) gets AccessDenied, which the start-up reads
// as "not an administrator".
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nalo::platform {

enum class RegStatus {
    Ok = 0,
    NotFound,      // key or value missing (ERROR_FILE_NOT_FOUND)
    AccessDenied,  // the store may not be written by this process (ERROR_ACCESS_DENIED)
    WrongType,     // value exists with another type
    IoError,       // the file could not be read or written
};

enum class RegAccess { Read, Full };

class Registry {
  public:
    // filePath: the REGEDIT4 file; created on the first write when missing.
    explicit Registry(std::string filePath);

    const std::string& FilePath() const { return path_; }

    // Key paths are relative to HKEY_LOCAL_MACHINE ("SOFTWARE\\CORVANE\\CORSLC"); a leading
    // "HKEY_LOCAL_MACHINE\\" is accepted too. Trailing backslashes are ignored.

    // Ok when the key exists and the access may be granted; NotFound; AccessDenied (Full only).
    RegStatus OpenKey(std::string_view key, RegAccess access = RegAccess::Read) const;
    // Creates the key and its missing parents. Ok when it exists afterwards.
    RegStatus CreateKey(std::string_view key);
    RegStatus DeleteKey(std::string_view key);  // with its subkeys

    RegStatus ReadDword(std::string_view key, std::string_view name, uint32_t& out) const;
    RegStatus ReadString(std::string_view key, std::string_view name, std::string& out) const;
    RegStatus WriteDword(std::string_view key, std::string_view name, uint32_t value);
    RegStatus WriteString(std::string_view key, std::string_view name, std::string_view value);
    RegStatus DeleteValue(std::string_view key, std::string_view name);

    // Direct subkeys of key, by index in file order (RegEnumKeyEx). NotFound past the end or when
    // key is missing. SubKeyCount gives 0 for a missing key.
    RegStatus EnumSubKey(std::string_view key, size_t index, std::string& name) const;
    size_t SubKeyCount(std::string_view key) const;

    // Whether this process may change the store (file writable, or folder writable when absent).
    bool Writable() const;

    // What is wrong with the file as it stands ("FILE line N: PROBLEM"), or "" when it parsed. A
    // file with a problem is read as far as it goes but never rewritten: a change then fails
    // with IoError, so that a hand edit is not silently dropped.
    std::string Problem() const;

    // Mode given to a newly created store file: read-write for the owner, read for everyone else
    // (never world-writable).
    static constexpr unsigned kFileMode = 0644;

  private:
    struct Value {
        std::string name;
        bool isDword = false;
        uint32_t dword = 0;
        std::string text;
        // A value of a type the system does not use (hex:, hex(7): ...): kept as its line, written
        // back unchanged, never read as a string or number.
        std::string keptLine;
    };
    struct Key {
        std::string path;  // without the hive, original spelling
        std::vector<Value> values;
    };

    void LoadIfChanged() const;                    // mutex_ held
    RegStatus Save(const std::vector<Key>& keys);  // mutex_ held
    RegStatus Mutate(const std::function<RegStatus(std::vector<Key>&)>& change);
    static Value MakeValue(std::string_view name);
    static std::string Normalise(std::string_view key);
    static int FindKey(const std::vector<Key>& keys, std::string_view normalised);

    std::string path_;
    mutable std::mutex mutex_;
    mutable std::vector<Key> keys_;
    mutable std::string problem_;  // guarded by mutex_: the first problem of the loaded file
    mutable struct Stamp {
        long long mtimeNs = -1;
        long long size = -1;
        unsigned long long inode = 0;
    } stamp_;
};

// Parses and formats the REGEDIT4 text itself (exposed for tests and tools).
namespace regfile {
std::string EscapeString(std::string_view s);
std::optional<std::string> UnescapeString(std::string_view quoted);  // input without quotes
}  // namespace regfile

}  // namespace nalo::platform
