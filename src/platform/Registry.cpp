// REGEDIT4 registry store.
#include "platform/Registry.h"

#include "platform/AsciiCase.h"
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unordered_map>

namespace nalo::platform {

namespace {

// Stripped from key paths when they are read and written in front of every key on saving.
constexpr std::string_view kHive = "HKEY_LOCAL_MACHINE";

// For example, "\HKEY_LOCAL_MACHINE\Software\X\" becomes "Software\X". The hive is matched
// ignoring ASCII case, and the remaining path keeps its case.
std::string StripKey(std::string_view key) {
    std::string k(key);
    while (!k.empty() && k.back() == '\\')
        k.pop_back();
    while (!k.empty() && k.front() == '\\')
        k.erase(k.begin());
    if (k.size() >= kHive.size() &&
        AsciiEqualIgnoringCase(std::string_view(k).substr(0, kHive.size()), kHive)) {
        k.erase(0, kHive.size());
        while (!k.empty() && k.front() == '\\')
            k.erase(k.begin());
    }
    return k;
}

// "a/b" gives "a", "/b" gives "/" and "b" gives ".".
std::string DirOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

}  // namespace

namespace regfile {

// A line of the file holds one value: line breaks and other control characters in a name or a
// text (a folder name may have them) are written as escapes, so that they read back the same.
std::string EscapeString(std::string_view s) {
    std::string r;
    r.reserve(s.size() + 2);
    for (char c : s) {
        // The byte is compared unsigned so that bytes from 0x80 up (UTF-8 text) pass through
        // unchanged. A tab becomes \x09 and DEL becomes \x7f.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            r.push_back('\\');
            r.push_back(c);
        } else if (c == '\n') {
            r += "\\n";
        } else if (c == '\r') {
            r += "\\r";
        } else if (byte < 0x20 || byte == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            r += hex;
        } else {
            r.push_back(c);
        }
    }
    return r;
}

namespace {
// Gives -1 for anything that is not a hex digit, which UnescapeString uses to reject a short or
// bad \x escape.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}  // namespace

std::optional<std::string> UnescapeString(std::string_view q) {
    std::string r;
    for (size_t i = 0; i < q.size(); ++i) {
        if (q[i] != '\\') {
            r.push_back(q[i]);
            continue;
        }
        // A lone backslash at the end makes the whole text invalid, and the caller reports it as
        // missing its closing quote.
        if (i + 1 >= q.size())
            return std::nullopt;
        const char e = q[++i];
        if (e == 'n') {
            r.push_back('\n');
        } else if (e == 'r') {
            r.push_back('\r');
        } else if (e == 'x' && i + 2 < q.size() && HexValue(q[i + 1]) >= 0 &&
                   HexValue(q[i + 2]) >= 0) {
            r.push_back(static_cast<char>(HexValue(q[i + 1]) << 4 | HexValue(q[i + 2])));
            i += 2;
        } else {
            r.push_back(e);  // \\ and \" and, as before, any other escaped character itself
        }
    }
    return r;
}

}  // namespace regfile

Registry::Registry(std::string filePath) : path_(std::move(filePath)) {}

std::string Registry::Normalise(std::string_view key) {
    // The form used for every key comparison. Keys keep their original case in keys_, and only
    // lookups are folded.
    return AsciiUpper(std::string(StripKey(key)));
}

int Registry::FindKey(const std::vector<Key>& keys, std::string_view normalised) {
    // A linear scan that upper-cases each stored path; -1 when no key matches.
    for (size_t i = 0; i < keys.size(); ++i) {
        if (AsciiUpper(std::string(keys[i].path)) == normalised)
            return static_cast<int>(i);
    }
    return -1;
}

// Every caller holds mutex_. A missing file reads as an empty registry with no problem.
void Registry::LoadIfChanged() const {
    struct stat st {};
    if (stat(path_.c_str(), &st) != 0) {
        keys_.clear();
        problem_.clear();
        stamp_ = Stamp{};
        return;
    }
    long long mtimeNs =
        static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    // Save replaces the file by rename, so a rewrite changes the inode even when the time and size
    // happen to match.
    if (mtimeNs == stamp_.mtimeNs && st.st_size == stamp_.size && st.st_ino == stamp_.inode)
        return;

    std::ifstream in(path_, std::ios::binary);
    std::vector<Key> keys;
    // Key and value look-ups by name while reading, so a large file reads in linear time.
    std::unordered_map<std::string, size_t> keyIndex;
    std::vector<std::unordered_map<std::string, size_t>> valueIndex;
    std::string problem;
    auto complain = [&](size_t lineNumber, const std::string& what) {
        // Only the first problem is kept, with its line number; later ones are ignored.
        if (problem.empty())
            problem = path_ + " line " + std::to_string(lineNumber) + ": " + what;
    };
    // Gives the index of the key, creating it with the case of its first appearance; later lines
    // of the same key in another case reuse it.
    auto keyAt = [&](const std::string& path) {
        const std::string normalised = AsciiUpper(std::string(path));
        auto found = keyIndex.find(normalised);
        if (found != keyIndex.end())
            return found->second;
        keys.push_back(Key{path, {}});
        valueIndex.emplace_back();
        keyIndex.emplace(normalised, keys.size() - 1);
        return keys.size() - 1;
    };
    std::string line;
    size_t lineNumber = 0;
    // SIZE_MAX means no current key: after a broken key line, each value line is complained of
    // until the next valid key.
    size_t current = SIZE_MAX;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The REGEDIT4 header is skipped only on the first line; anywhere else it is reported as
        // an unknown line.
        if (line.empty() || line[0] == ';' || (lineNumber == 1 && line == "REGEDIT4"))
            continue;
        if (line[0] == '[') {
            auto close = line.rfind(']');
            // close < 2 rejects "[]"; "[a]" (close 2) is accepted.
            if (close == std::string::npos || close < 2) {
                complain(lineNumber, "a key line without its closing bracket");
                current = SIZE_MAX;
                continue;
            }
            // For example, "[HKEY_LOCAL_MACHINE\A\B]" gives "A\B": "A" is created first, then
            // "A\B" becomes current.
            std::string p = StripKey(line.substr(1, close - 1));
            // A key implies its parents, as an imported .reg file creates them.
            for (size_t cut = p.find('\\'); cut != std::string::npos; cut = p.find('\\', cut + 1))
                keyAt(p.substr(0, cut));
            current = keyAt(p);
            continue;
        }
        if (current == SIZE_MAX) {
            complain(lineNumber, "a value before any key");
            continue;
        }
        // "name"=value  or @=value
        Value v;
        size_t pos = 0;
        if (line[0] == '@') {
            pos = 1;
        } else if (line[0] == '"') {
            size_t i = 1;
            std::string raw;
            // Escape pairs are copied whole, so an escaped quote does not end the name; they are
            // decoded only afterwards.
            while (i < line.size() && line[i] != '"') {
                if (line[i] == '\\' && i + 1 < line.size())
                    raw.push_back(line[i++]);
                raw.push_back(line[i++]);
            }
            // Reaching the end of the line means no closing quote was found.
            auto name = i < line.size() ? regfile::UnescapeString(raw) : std::nullopt;
            if (!name) {
                complain(lineNumber, "a value name without its closing quote");
                continue;
            }
            v.name = *name;
            pos = i + 1;
        } else {
            complain(lineNumber, "neither a key, a value nor a comment");
            continue;
        }
        if (pos >= line.size() || line[pos] != '=') {
            complain(lineNumber, "no '=' after the value name");
            continue;
        }
        std::string data = line.substr(pos + 1);
        if (!data.empty() && data.front() == '"') {
            // The size check stops a lone quote from counting as both the opening and the closing
            // quote.
            auto text =
                data.size() >= 2 && data.back() == '"'
                    ? regfile::UnescapeString(std::string_view(data).substr(1, data.size() - 2))
                    : std::nullopt;
            if (!text) {
                complain(lineNumber, "a text without its closing quote");
                continue;
            }
            v.text = *text;
        } else if (data.size() > 6 &&
                   AsciiEqualIgnoringCase(std::string_view(data).substr(0, 6), "dword:")) {
            const std::string digits = data.substr(6);
            // One to 8 hex digits always fit in 32 bits, so "dword:000000ff" reads as 255 and
            // nothing can overflow.
            if (digits.size() > 8 ||
                digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
                complain(lineNumber,
                         "'" + data + "' is not a dword (dword: and 1 to 8 hex digits)");
                continue;
            }
            v.isDword = true;
            v.dword = static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
        } else if (data.size() > 4 &&
                   AsciiEqualIgnoringCase(std::string_view(data).substr(0, 3), "hex")) {
            // The whole line is kept as read. ReadDword and ReadString report WrongType for such a
            // value.
            v.keptLine = line;  // a type the system does not use: kept as it is
        } else {
            complain(lineNumber, "'" + data + "' is neither a quoted text nor a dword");
            continue;
        }
        // A name repeated in one key, ignoring case, replaces the earlier value in its first
        // position, so the last line wins.
        auto& names = valueIndex[current];
        const std::string upperName = AsciiUpper(std::string(v.name));
        auto existing = names.find(upperName);
        if (existing != names.end()) {
            keys[current].values[existing->second] = v;
        } else {
            names.emplace(upperName, keys[current].values.size());
            keys[current].values.push_back(v);
        }
    }
    // Even when a problem was found, what did parse is installed, and Mutate then refuses to
    // write.
    keys_ = std::move(keys);
    problem_ = problem;
    stamp_ = Stamp{mtimeNs, static_cast<long long>(st.st_size), st.st_ino};
}

std::string Registry::Problem() const {
    // Empty when the file parsed or does not exist.
    std::lock_guard<std::mutex> guard(mutex_);
    LoadIfChanged();
    return problem_;
}

RegStatus Registry::Save(const std::vector<Key>& keys) {
    std::ostringstream out;
    // Lines end in CRLF; a key with an empty path is written as the bare hive, and dwords as 8
    // lower-case hex digits.
    out << "REGEDIT4\r\n";
    for (const auto& k : keys) {
        out << "\r\n[" << kHive;
        if (!k.path.empty())
            out << '\\' << k.path;
        out << "]\r\n";
        for (const auto& v : k.values) {
            if (v.name.empty()) {
                out << '@';
            } else {
                out << '"' << regfile::EscapeString(v.name) << '"';
            }
            if (!v.keptLine.empty()) {
                out << v.keptLine << "\r\n";
                continue;
            }
            if (v.isDword) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "%08x", v.dword);
                out << "=dword:" << buf << "\r\n";
            } else {
                out << "=\"" << regfile::EscapeString(v.text) << "\"\r\n";
            }
        }
    }
    const std::string text = out.str();
    const int failed = WriteFileAtomically(path_, text, kFileMode);
    if (failed == 0)
        return RegStatus::Ok;
    // Permission and read-only errors map to AccessDenied; all others (a full disk, for instance)
    // map to IoError.
    return failed == EACCES || failed == EPERM || failed == EROFS ? RegStatus::AccessDenied
                                                                  : RegStatus::IoError;
}

bool Registry::Writable() const {
    // An existing file needs write access to itself and to its folder; a missing one only needs
    // its folder.
    if (::access(path_.c_str(), F_OK) == 0) {
        // The file is replaced by rename, so its folder must be writable as well.
        return ::access(path_.c_str(), W_OK) == 0 && ::access(DirOf(path_).c_str(), W_OK) == 0;
    }
    return ::access(DirOf(path_).c_str(), W_OK) == 0;
}

RegStatus Registry::Mutate(const std::function<RegStatus(std::vector<Key>&)>& change) {
    // The in-process mutex comes first, then the flock on the sibling ".lock" file. If that file
    // cannot be opened, the change proceeds without the cross-process lock.
    std::lock_guard<std::mutex> guard(mutex_);
    if (!Writable())
        return RegStatus::AccessDenied;
    // Serialise writers of other processes (a naloctl command next to a running daemon).
    std::string lockPath = path_ + ".lock";
    int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kFileMode);
    if (lockFd >= 0)
        ::flock(lockFd, LOCK_EX);
    stamp_ = Stamp{};  // always start from what is on disk now
    LoadIfChanged();
    RegStatus st = RegStatus::IoError;
    // The change works on a copy, so a failed change or save leaves keys_ as it was on disk.
    std::vector<Key> keys = keys_;
    // A file that did not parse is never rewritten: what did not parse would be lost.
    if (problem_.empty())
        st = change(keys);
    if (st == RegStatus::Ok) {
        st = Save(keys);
        if (st == RegStatus::Ok) {
            keys_ = std::move(keys);
            // Reset so that the next read re-reads the file as saved.
            stamp_ = Stamp{};
        }
    }
    if (lockFd >= 0) {
        ::flock(lockFd, LOCK_UN);
        ::close(lockFd);
    }
    return st;
}

RegStatus Registry::OpenKey(std::string_view key, RegAccess access) const {
    std::lock_guard<std::mutex> guard(mutex_);
    LoadIfChanged();
    if (FindKey(keys_, Normalise(key)) < 0)
        return RegStatus::NotFound;
    // Full access also needs the file and its folder to be writable; Read only needs the key to
    // exist.
    if (access == RegAccess::Full && !Writable())
        return RegStatus::AccessDenied;
    return RegStatus::Ok;
}

RegStatus Registry::CreateKey(std::string_view key) {
    const std::string stripped = StripKey(key);
    return Mutate([&](std::vector<Key>& keys) {
        // Create every missing ancestor so that enumeration sees the path.
        size_t pos = 0;
        while (true) {
            size_t next = stripped.find('\\', pos);
            std::string prefix = next == std::string::npos ? stripped : stripped.substr(0, next);
            // For example, "A\B\C" adds any of "A", "A\B" and "A\B\C" that are missing, in the
            // case given. An existing key still gives Ok, and the file is rewritten anyway.
            if (!prefix.empty() && FindKey(keys, AsciiUpper(std::string(prefix))) < 0)
                keys.push_back(Key{prefix, {}});
            if (next == std::string::npos)
                break;
            pos = next + 1;
        }
        return RegStatus::Ok;
    });
}

RegStatus Registry::DeleteKey(std::string_view key) {
    const std::string n = Normalise(key);
    return Mutate([&](std::vector<Key>& keys) {
        if (FindKey(keys, n) < 0)
            return RegStatus::NotFound;
        keys.erase(std::remove_if(keys.begin(), keys.end(),
                                  [&](const Key& k) {
                                      std::string u = AsciiUpper(std::string(k.path));
                                      // The backslash in the prefix keeps "A\BC" when "A\B" is
                                      // deleted, while "A\B\C" goes with it.
                                      return u == n || u.rfind(n + "\\", 0) == 0;
                                  }),
                   keys.end());
        return RegStatus::Ok;
    });
}

RegStatus Registry::ReadDword(std::string_view key, std::string_view name, uint32_t& out) const {
    std::lock_guard<std::mutex> guard(mutex_);
    LoadIfChanged();
    int k = FindKey(keys_, Normalise(key));
    if (k < 0)
        return RegStatus::NotFound;
    for (const auto& v : keys_[static_cast<size_t>(k)].values) {
        // The first value whose name matches, ignoring ASCII case, decides. A missing value gives
        // NotFound, the same as a missing key.
        if (AsciiEqualIgnoringCase(v.name, name)) {
            if (!v.isDword || !v.keptLine.empty())
                return RegStatus::WrongType;
            out = v.dword;
            return RegStatus::Ok;
        }
    }
    return RegStatus::NotFound;
}

RegStatus Registry::ReadString(std::string_view key, std::string_view name,
                               std::string& out) const {
    std::lock_guard<std::mutex> guard(mutex_);
    LoadIfChanged();
    int k = FindKey(keys_, Normalise(key));
    if (k < 0)
        return RegStatus::NotFound;
    for (const auto& v : keys_[static_cast<size_t>(k)].values) {
        if (AsciiEqualIgnoringCase(v.name, name)) {
            // A dword or a kept line gives WrongType; an empty text is returned as Ok.
            if (v.isDword || !v.keptLine.empty())
                return RegStatus::WrongType;
            out = v.text;
            return RegStatus::Ok;
        }
    }
    return RegStatus::NotFound;
}

Registry::Value Registry::MakeValue(std::string_view name) {
    // A new value that is a text by default; the name keeps the case the caller gave.
    Value v;
    v.name = std::string(name);
    return v;
}

RegStatus Registry::WriteDword(std::string_view key, std::string_view name, uint32_t value) {
    const std::string n = Normalise(key);
    return Mutate([&](std::vector<Key>& keys) {
        int k = FindKey(keys, n);
        // The key must already exist (CreateKey makes it). An existing value of the same name
        // changes its type in place.
        if (k < 0)
            return RegStatus::NotFound;
        auto& vals = keys[static_cast<size_t>(k)].values;
        auto it = std::find_if(vals.begin(), vals.end(), [&](const Value& x) {
            return AsciiEqualIgnoringCase(x.name, name);
        });
        if (it == vals.end())
            it = vals.insert(vals.end(), MakeValue(name));
        it->isDword = true;
        it->dword = value;
        it->text.clear();
        return RegStatus::Ok;
    });
}

RegStatus Registry::WriteString(std::string_view key, std::string_view name,
                                std::string_view value) {
    const std::string n = Normalise(key);
    return Mutate([&](std::vector<Key>& keys) {
        int k = FindKey(keys, n);
        if (k < 0)
            return RegStatus::NotFound;
        auto& vals = keys[static_cast<size_t>(k)].values;
        auto it = std::find_if(vals.begin(), vals.end(), [&](const Value& x) {
            return AsciiEqualIgnoringCase(x.name, name);
        });
        if (it == vals.end())
            it = vals.insert(vals.end(), MakeValue(name));
        it->isDword = false;
        it->dword = 0;
        it->text = std::string(value);
        return RegStatus::Ok;
    });
}

RegStatus Registry::DeleteValue(std::string_view key, std::string_view name) {
    const std::string n = Normalise(key);
    return Mutate([&](std::vector<Key>& keys) {
        // A missing key or value gives NotFound, and then nothing is saved.
        int k = FindKey(keys, n);
        if (k < 0)
            return RegStatus::NotFound;
        auto& vals = keys[static_cast<size_t>(k)].values;
        auto it = std::find_if(vals.begin(), vals.end(), [&](const Value& x) {
            return AsciiEqualIgnoringCase(x.name, name);
        });
        if (it == vals.end())
            return RegStatus::NotFound;
        vals.erase(it);
        return RegStatus::Ok;
    });
}

RegStatus Registry::EnumSubKey(std::string_view key, size_t index, std::string& name) const {
    std::lock_guard<std::mutex> guard(mutex_);
    LoadIfChanged();
    const std::string n = Normalise(key);
    // An empty key enumerates the top-level keys without looking one up.
    if (!n.empty() && FindKey(keys_, n) < 0)
        return RegStatus::NotFound;
    const std::string prefix = n.empty() ? std::string() : n + "\\";
    std::vector<std::string> seen;
    for (const auto& k : keys_) {
        std::string u = AsciiUpper(std::string(k.path));
        // The size test excludes the key itself, so only descendants remain.
        if (u.size() <= prefix.size() || u.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string rest = k.path.substr(prefix.size());
        auto slash = rest.find('\\');
        std::string child = slash == std::string::npos ? rest : rest.substr(0, slash);
        // Only immediate children count, deduplicated ignoring case, in order of first appearance
        // in keys_. For example, with "A\B", "A\B\C" and "A\D", index 0 of "A" is "B" and index 1
        // is "D".
        if (std::none_of(seen.begin(), seen.end(),
                         [&](const std::string& s) { return AsciiEqualIgnoringCase(s, child); }))
            seen.push_back(child);
    }
    if (index >= seen.size())
        return RegStatus::NotFound;
    name = seen[index];
    return RegStatus::Ok;
}

size_t Registry::SubKeyCount(std::string_view key) const {
    size_t i = 0;
    std::string ignored;
    // Each call locks and rescans on its own, so a file that changes between calls can change the
    // count. A missing key gives 0.
    while (EnumSubKey(key, i, ignored) == RegStatus::Ok)
        ++i;
    return i;
}

}  // namespace nalo::platform
