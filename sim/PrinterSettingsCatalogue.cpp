// Builds the virtual printer's settings catalogue from the model description file. The lines are
// read the way the exchange reads them (upper-cased, default marks, hex pairs), so the printer and
// the program agree on every identifier and value byte without sharing code.
#include "sim/PrinterSettingsCatalogue.h"

#include <cstdlib>
#include <map>

#include "model/IniFile.h"
#include "model/SettingRecords.h"
#include "platform/AsciiCase.h"

namespace nalo::sim {

namespace {

// Two characters per byte, each pair converted like strtol with base 16 (no digits give 0); an
// odd last character is ignored.
Bytes HexBytes(const std::string& hex) {
    // "0A1B" gives {0A 1B}; strtol stops at the first non-digit, so "1Z" gives 01 and "ZZ" gives
    // 00.
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        char pair[3] = {hex[i], hex[i + 1], 0};
        out.push_back(static_cast<uint8_t>(std::strtol(pair, nullptr, 16) & 0xFF));
    }
    return out;
}

bool ParseInteger(const std::string& text, int64_t* value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    // Base 10 over the whole text: "-5" gives -5, while "5x" and "" are refused.
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0')
        return false;
    *value = v;
    return true;
}

// "1..50..99" gives {"1", "50", "99"}; text without ".." gives itself as the only part.
std::vector<std::string> SplitDots(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find("..", start);
        parts.push_back(
            text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            break;
        start = at + 2;
    }
    return parts;
}

struct ValueLine {
    // value is the text between ':' and '=', and bytes is the hex after '='.
    std::string value;
    Bytes bytes;
};

// Everything [NPA WRITE VALUES] says about one NPA name.
struct WriteValues {
    // Set when any line names no value; it takes precedence over numeric.
    bool text = false;
    // Set when any value holds a ".." range.
    bool numeric = false;
    std::vector<ValueLine> registered;  // lines that name a value, in file order
    bool hasUsDefault = false;
    bool hasNonUsDefault = false;
    ValueLine usDefault;
    ValueLine nonUsDefault;
};

void SplitValueLine(const std::string& line, std::string* name, std::string* value, Bytes* bytes) {
    // "PAPER:A4=0001" gives name PAPER, value A4 and bytes {00 01}. Without '=' the whole line is
    // hex and the name is empty; without ':' the value is empty.
    size_t eq = line.find('=');
    std::string left = eq == std::string::npos ? std::string() : line.substr(0, eq);
    std::string hex = eq == std::string::npos ? line : line.substr(eq + 1);
    size_t colon = left.find(':');
    *name = left.substr(0, colon);
    *value = colon == std::string::npos ? std::string() : left.substr(colon + 1);
    *bytes = HexBytes(hex);
}

Bytes DefaultBytes(const CatalogueSetting& s, bool given, const ValueLine& line) {
    // Text: no default gives empty bytes, a default naming a registered value gives that value's
    // bytes, and any other default gives the value's own characters.
    if (s.kind == CatalogueKind::Text) {
        if (!given)
            return {};
        for (const auto& v : s.values) {
            if (v.text == line.value)
                return v.bytes;
        }
        return Bytes(line.value.begin(), line.value.end());
    }
    if (s.kind == CatalogueKind::Number) {
        // Number: a default written as a range takes its middle part, so "0..10..99" gives 10 in
        // the setting's width. A default whose bytes have that width is used as is; otherwise the
        // range minimum applies, or 0 without a range.
        int64_t number = s.hasRange ? s.minValue : 0;
        if (given && line.value.find("..") != std::string::npos) {
            std::vector<std::string> parts = SplitDots(line.value);
            int64_t middle = 0;
            if (parts.size() >= 3 && ParseInteger(parts[1], &middle))
                number = middle;
        } else if (given && line.bytes.size() == s.width) {
            return line.bytes;  // one of the fixed values
        }
        return PrinterSettingsCatalogue::EncodeNumber(number, s.width);
    }
    // List: the default's bytes when they are registered, else the value with the default's name,
    // else the first registered value (empty when none).
    if (given) {
        if (s.IndexOf(line.bytes) >= 0)
            return line.bytes;
        for (const auto& v : s.values) {
            if (v.text == line.value)
                return v.bytes;
        }
    }
    return s.values.empty() ? Bytes() : s.values.front().bytes;
}

}  // namespace

// Position of the first value with exactly these bytes, or -1 when none.
int CatalogueSetting::IndexOf(const Bytes& bytes) const {
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i].bytes == bytes)
            return static_cast<int>(i);
    }
    return -1;
}

PrinterSettingsCatalogue PrinterSettingsCatalogue::Load(const std::string& modelFile) {
    return FromIni(*nalo::model::IniFile::Open(modelFile));
}

PrinterSettingsCatalogue PrinterSettingsCatalogue::FromIni(const nalo::model::IniFile& ini) {
    PrinterSettingsCatalogue cat;
    for (const std::string& raw : ini.GetSection("NPA READ SETTING")) {
        // Lines read "NAME=hex" and are upper-cased, so "paper=0a1b" gives PAPER with identifier
        // 0A 1B; bytes past the second are ignored.
        std::string line = platform::AsciiUpper(raw);
        size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0)
            continue;
        Bytes id = HexBytes(line.substr(eq + 1));
        if (id.size() < 2)
            continue;
        CatalogueSetting s;
        s.name = line.substr(0, eq);
        s.id[0] = id[0];
        s.id[1] = id[1];
        // The first line with a given identifier or name wins.
        if (cat.FindById(s.Id()) || cat.FindByName(s.name))
            continue;
        cat.settings_.push_back(s);
    }

    std::map<std::string, WriteValues> written;
    for (const std::string& raw : ini.GetSection("NPA WRITE VALUES")) {
        std::string line = platform::AsciiUpper(raw);
        size_t marks = 0;
        // Leading stars mark defaults: one star sets both regions' defaults, two set the non-US
        // one only, and three set the non-US default without registering the value. A later marked
        // line replaces an earlier default.
        while (marks < 3 && marks < line.size() && line[marks] == '*')
            ++marks;
        ValueLine vl;
        std::string name;
        SplitValueLine(line.substr(marks), &name, &vl.value, &vl.bytes);
        WriteValues& w = written[name];
        if (marks == 1) {
            w.hasUsDefault = true;
            w.usDefault = vl;
        }
        if (marks >= 1) {
            w.hasNonUsDefault = true;
            w.nonUsDefault = vl;
        }
        if (marks == 3)
            continue;  // a default only, no value of its own
        if (vl.value.empty())
            w.text = true;
        if (vl.value.find("..") != std::string::npos)
            w.numeric = true;
        w.registered.push_back(vl);
    }

    for (CatalogueSetting& s : cat.settings_) {
        auto it = written.find(s.name);
        // A setting with no registered value line becomes noValues with kind Number, which Accept
        // refuses and reads report as unknown.
        if (it == written.end() || it->second.registered.empty()) {
            s.noValues = true;
            s.kind = CatalogueKind::Number;
            continue;
        }
        const WriteValues& w = it->second;
        s.kind = w.text      ? CatalogueKind::Text
                 : w.numeric ? CatalogueKind::Number
                             : CatalogueKind::List;
        if (s.kind == CatalogueKind::Number) {
            for (const ValueLine& vl : w.registered) {
                if (vl.value.find("..") == std::string::npos)
                    continue;
                // Width and range come from the first range line, and both ends must be integers,
                // so "0..10..99" gives range 0 to 99 and "A..99" gives no range.
                s.width = vl.bytes.size();
                std::vector<std::string> parts = SplitDots(vl.value);
                s.hasRange = parts.size() >= 2 && ParseInteger(parts.front(), &s.minValue) &&
                             ParseInteger(parts.back(), &s.maxValue);
                break;
            }
        } else if (s.kind == CatalogueKind::List) {
            // A list's width is that of its first registered line.
            s.width = w.registered.front().bytes.size();
        }
        for (const ValueLine& vl : w.registered) {
            // Only named fixed values of the setting's width are kept; for equal bytes the first
            // line wins.
            if (vl.value.empty() || vl.value.find("..") != std::string::npos)
                continue;
            if (vl.bytes.size() != s.width || s.IndexOf(vl.bytes) >= 0)
                continue;
            s.values.push_back({vl.value, vl.bytes});
        }
        s.usDefault = DefaultBytes(s, w.hasUsDefault, w.usDefault);
        s.nonUsDefault = DefaultBytes(s, w.hasNonUsDefault, w.nonUsDefault);
    }
    // Marks the settings that the model's List-kind entries name through NpaName.
    for (const auto& entry : nalo::model::SettingCatalogue()) {
        if (entry.kind != nalo::model::SettingKind::List)
            continue;
        const std::string name =
            platform::AsciiUpper(ini.GetString(entry.section, "NpaName", "", 70));
        for (CatalogueSetting& s : cat.settings_) {
            if (!name.empty() && s.name == name)
                s.shownAsList = true;
        }
    }
    return cat;
}

const CatalogueSetting* PrinterSettingsCatalogue::FindById(uint16_t id) const {
    for (const auto& s : settings_) {
        if (s.Id() == id)
            return &s;
    }
    return nullptr;
}

// Expects an upper-case name, as names are stored.
const CatalogueSetting* PrinterSettingsCatalogue::FindByName(const std::string& upperName) const {
    for (const auto& s : settings_) {
        if (s.name == upperName)
            return &s;
    }
    return nullptr;
}

Bytes PrinterSettingsCatalogue::EncodeNumber(int64_t value, size_t width) {
    // Big-endian, keeping the low width bytes: 300 in width 2 gives {01 2C}, in width 1 gives
    // {2C}, and -1 in width 2 gives {FF FF}. Widths above 8 are treated as 8.
    if (width > 8)
        width = 8;
    Bytes out(width);
    uint64_t v = static_cast<uint64_t>(value);
    for (size_t i = 0; i < width; ++i) {
        out[width - 1 - i] = static_cast<uint8_t>(v >> (8 * i));
    }
    return out;
}

bool PrinterSettingsCatalogue::DecodeNumber(const Bytes& bytes, int64_t* value) {
    // Big-endian over 1 to 4 bytes; only 4-byte values are read as signed, so {FF FF} gives 65535
    // and {FF FF FF FF} gives -1.
    if (bytes.empty() || bytes.size() > 4)
        return false;
    uint32_t v = 0;
    for (uint8_t b : bytes)
        v = v << 8 | b;
    *value = bytes.size() == 4 ? static_cast<int64_t>(static_cast<int32_t>(v)) : v;
    return true;
}

}  // namespace nalo::sim
