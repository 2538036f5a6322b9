// Profile reader: parses a model description file once into memory and answers the private-profile
// lookups (text, number, whole section) from there, with a process-wide cache keyed by path.
#include "model/IniFile.h"

#include "platform/AsciiCase.h"

#include <climits>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace nalo::model {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string Trim(const std::string& s) {
    size_t b = 0;
    size_t e = s.size();
    while (b < e && IsBlank(s[b])) {
        ++b;
    }
    while (e > b && IsBlank(s[e - 1])) {
        --e;
    }
    return s.substr(b, e - b);
}

// A value wrapped in a matching pair of quotation marks (double or single) is returned without
// them, as the profile functions do.
std::string Unquote(const std::string& v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

// Cuts text to at most max bytes. A UTF-8 sequence that would be split is dropped whole, so a cut
// never leaves a broken character behind.
std::string CutUtf8(const std::string& text, size_t max) {
    if (text.size() <= max) {
        return text;
    }
    size_t end = max;
    // Step back over continuation bytes to the start of the character that straddles the cut.
    size_t start = end;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
        --start;
    }
    if (start < end) {
        unsigned char lead = static_cast<unsigned char>(text[start]);
        size_t len = 1;
        if ((lead & 0xE0) == 0xC0) {
            len = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            len = 3;
        } else if ((lead & 0xF8) == 0xF0) {
            len = 4;
        }
        if (start + len > end) {
            end = start;
        }
    }
    return text.substr(0, end);
}

}  // namespace

struct IniFile::Impl {
    struct Entry {
        std::string key;    // trimmed
        std::string value;  // trimmed, quotes not yet removed
        std::string line;   // the line as written, surrounding blanks trimmed
        bool hasKey = false;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };

    bool exists = false;
    std::vector<Section> sections;

    // Only the first section of a name is consulted, as the profile functions do; a later section
    // with the same name is kept for nobody.
    const Section* Find(const std::string& name) const {
        std::string wanted = Trim(name);
        for (const Section& s : sections) {
            if (platform::AsciiEqualIgnoringCase(s.name, wanted)) {
                return &s;
            }
        }
        return nullptr;
    }

    const Entry* FindKey(const std::string& section, const std::string& key) const {
        const Section* s = Find(section);
        if (s == nullptr) {
            return nullptr;
        }
        std::string wanted = Trim(key);
        for (const Entry& e : s->entries) {
            if (e.hasKey && platform::AsciiEqualIgnoringCase(e.key, wanted)) {
                return &e;
            }
        }
        return nullptr;
    }

    void Parse(const std::string& text) {
        size_t pos = 0;
        // A byte-order mark left by an editor would otherwise hide the first section header.
        if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            pos = 3;
        }
        Section* current = nullptr;
        while (pos < text.size()) {
            size_t nl = text.find('\n', pos);
            if (nl == std::string::npos) {
                nl = text.size();
            }
            std::string raw = text.substr(pos, nl - pos);
            pos = nl + 1;
            if (!raw.empty() && raw.back() == '\r') {
                raw.pop_back();
            }
            std::string line = Trim(raw);
            if (line.empty() || line[0] == ';') {
                continue;
            }
            if (line[0] == '[') {
                // A header without its closing bracket names the rest of the line.
                size_t close = line.find(']');
                std::string name = Trim(
                    line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
                sections.push_back(Section{name, {}});
                current = &sections.back();
                continue;
            }
            if (current == nullptr) {
                continue;  // lines before the first section belong to none
            }
            Entry e;
            e.line = line;
            size_t eq = line.find('=');
            if (eq != std::string::npos) {
                e.key = Trim(line.substr(0, eq));
                e.value = Trim(line.substr(eq + 1));
                e.hasKey = !e.key.empty();
            }
            current->entries.push_back(std::move(e));
        }
    }
};

namespace {

std::mutex& CacheMutex() {
    static std::mutex m;
    return m;
}

// Guarded by CacheMutex().
std::map<std::string, std::shared_ptr<const IniFile>>& Cache() {
    static std::map<std::string, std::shared_ptr<const IniFile>> cache;
    return cache;
}

}  // namespace

IniFile::IniFile(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::shared_ptr<const IniFile> IniFile::Open(const std::string& path) {
    std::lock_guard<std::mutex> lock(CacheMutex());
    auto it = Cache().find(path);
    if (it != Cache().end()) {
        return it->second;
    }
    auto impl = std::make_shared<Impl>();
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::ostringstream text;
        text << in.rdbuf();
        if (!in.bad()) {
            impl->exists = true;
            impl->Parse(text.str());
        }
    }
    // A missing file is cached as well: the file list is fixed for the run, and a lookup must never
    // go back to the disk.
    auto file = std::make_shared<const IniFile>(impl);
    Cache().emplace(path, file);
    return file;
}

std::shared_ptr<const IniFile> IniFile::FromText(const std::string& text) {
    auto impl = std::make_shared<Impl>();
    impl->exists = true;
    impl->Parse(text);
    return std::make_shared<const IniFile>(impl);
}

void IniFile::ClearCache() {
    std::lock_guard<std::mutex> lock(CacheMutex());
    Cache().clear();
}

bool IniFile::Exists() const {
    return impl_->exists;
}

std::string IniFile::GetString(const std::string& section, const std::string& key,
                               const std::string& def, size_t size) const {
    if (size == 0) {
        return std::string();
    }
    const Impl::Entry* e = impl_->FindKey(section, key);
    // The default loses its trailing blanks, as the profile functions strip them.
    std::string text =
        e != nullptr ? Unquote(e->value) : def.substr(0, def.find_last_not_of(" \t") + 1);
    return CutUtf8(text, size - 1);
}

int IniFile::GetInt(const std::string& section, const std::string& key, int def) const {
    const Impl::Entry* e = impl_->FindKey(section, key);
    // An empty value counts as missing, as with the profile functions.
    if (e == nullptr || e->value.empty()) {
        return def;
    }
    const std::string& v = e->value;
    size_t i = 0;
    while (i < v.size() && IsBlank(v[i])) {
        ++i;
    }
    bool negative = false;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) {
        negative = v[i] == '-';
        ++i;
    }
    // Accumulate negatively so INT_MIN is reachable; saturate instead of overflowing.
    long long n = 0;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') {
        n = n * 10 + (v[i] - '0');
        if (n > static_cast<long long>(INT_MAX) + 1) {
            n = static_cast<long long>(INT_MAX) + 1;
        }
        ++i;
    }
    if (negative) {
        return static_cast<int>(-n);
    }
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

std::vector<std::string> IniFile::GetSection(const std::string& section, size_t size) const {
    std::vector<std::string> lines;
    const Impl::Section* s = impl_->Find(section);
    if (s == nullptr || size < 2) {
        return lines;
    }
    // Each line takes its length plus its NUL; the final NUL of the whole list takes one more.
    size_t used = 0;
    for (const Impl::Entry& e : s->entries) {
        if (used + e.line.size() + 1 > size - 1) {
            break;
        }
        used += e.line.size() + 1;
        lines.push_back(e.line);
    }
    return lines;
}

std::vector<std::string> IniFile::SectionNames() const {
    std::vector<std::string> names;
    for (const Impl::Section& s : impl_->sections) {
        bool seen = false;
        for (const std::string& n : names) {
            if (platform::AsciiEqualIgnoringCase(n, s.name)) {
                seen = true;
                break;
            }
        }
        if (!seen) {
            names.push_back(s.name);
        }
    }
    return names;
}

std::vector<std::string> IniFile::SplitList(const std::string& text) {
    std::vector<std::string> items;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        if (comma == std::string::npos) {
            comma = text.size();
        }
        if (comma > pos) {
            items.push_back(text.substr(pos, comma - pos));
        }
        pos = comma + 1;
    }
    return items;
}

}  // namespace nalo::model
