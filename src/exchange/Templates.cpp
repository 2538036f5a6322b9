// NPA command templates: loading the two template sections of the model file into the tables,
// composing the write command of one item, and decoding value bytes back into value texts.
#include "exchange/Templates.h"
#include "exchange/AppKey.h"

#include <algorithm>
#include <cstdio>

#include "model/IniFile.h"
#include "platform/AsciiCase.h"
#include "platform/Platform.h"

namespace nalo::exchange {

namespace {

constexpr size_t kSectionBufferSize = 32767;
constexpr size_t kHeadLength = 13;  // write command without its value bytes

bool Contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One pair of hex characters the way strtol(pair, nullptr, 16) reads it, modulo 256.
uint8_t PairValue(const char* p, size_t n) {
    size_t i = 0;
    while (i < n && IsCSpace(p[i]))
        ++i;
    bool negative = false;
    if (i < n && (p[i] == '+' || p[i] == '-')) {
        negative = p[i] == '-';
        ++i;
    }
    int v = 0;
    for (; i < n; ++i) {
        int d = HexDigit(p[i]);
        if (d < 0)
            break;
        v = v * 16 + d;
    }
    return static_cast<uint8_t>(negative ? (256 - v % 256) % 256 : v % 256);
}

// Like atoi: leading blanks, optional sign, leading digits; 0 without digits. Wider numbers keep
// their low 32 bits, which is all a 4-byte value can carry anyway.
int32_t AtoiLike(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    uint32_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10u + static_cast<uint32_t>(text[i] - '0');
    }
    return static_cast<int32_t>(negative ? 0u - v : v);
}

// The write command of one setting with the given value bytes (layout of the load), or nothing
// when the identifier is incomplete or the value would overflow the one-byte length fields.
std::optional<ByteString> BuildCommand(const ByteString* identifier, const ByteString& value) {
    if (identifier == nullptr || identifier->size() < 2 || value.size() > kMaxValueBytes) {
        return std::nullopt;
    }
    ByteString cmd = {0xA5,
                      0x00,
                      static_cast<uint8_t>(value.size() + 10),
                      0x50,
                      0xE0,
                      0xB2,
                      0x03,
                      0x00,
                      0x01,
                      (*identifier)[0],
                      (*identifier)[1],
                      0x00,
                      static_cast<uint8_t>(value.size())};
    cmd.insert(cmd.end(), value.begin(), value.end());
    return cmd;
}

void RecordDefault(TextTable& table, const std::string& line) {
    std::string part = line.substr(0, line.find('='));
    size_t colon = part.find(':');
    std::string name = part.substr(0, colon);
    std::string value = colon == std::string::npos ? std::string() : part.substr(colon + 1);
    table[name] = DefaultOfValue(value);
}

void RegisterLine(TemplateState& state, const std::string& line) {
    WriteValueLine w = ParseWriteValueLine(line);
    if (w.value.empty())
        state.textSettings.push_back(w.name);
    if (w.value.find("..") != std::string::npos)
        state.numericSettings.push_back(w.name);
    state.valueNames[w.name][w.hex] = w.value;

    auto id = state.readTemplates.find(w.name);
    std::optional<ByteString> cmd =
        BuildCommand(id == state.readTemplates.end() ? nullptr : &id->second, ParseHexBytes(w.hex));
    // A setting without a complete identifier, or a value too long for the length fields, gets
    // no command at all: sending one would name an undefined setting or lie about its length.
    if (!cmd)
        return;
    bool byName = state.IsTextSetting(w.name) || state.IsNumericSetting(w.name);
    state.writeCommands[byName ? w.name : w.name + ":" + w.value] = std::move(*cmd);
}

void LoadWriteLine(TemplateState& state, const std::string& line) {
    if (line.compare(0, 3, "***") == 0) {
        RecordDefault(state.nonUsDefaults, line.substr(3));
    } else if (line.compare(0, 2, "**") == 0) {
        RecordDefault(state.nonUsDefaults, line.substr(2));
        RegisterLine(state, line.substr(2));
    } else if (line.compare(0, 1, "*") == 0) {
        RecordDefault(state.usDefaults, line.substr(1));
        RecordDefault(state.nonUsDefaults, line.substr(1));
        RegisterLine(state, line.substr(1));
    } else {
        RegisterLine(state, line);
    }
}

void LoadReadLine(TemplateState& state, const std::string& line) {
    size_t eq = line.find('=');
    std::string name = eq == std::string::npos ? std::string() : line.substr(0, eq);
    std::string hex = eq == std::string::npos ? line : line.substr(eq + 1);
    ByteString bytes = ParseHexBytes(hex);
    // Without both identifier bytes the setting can be neither requested nor written.
    if (bytes.size() < 2)
        return;
    state.readTemplates[name] = std::move(bytes);
}

uint32_t ReadResetDelay() {
    platform::Registry* reg = platform::Current().registry;
    uint32_t value = 0;
    if (reg == nullptr ||
        reg->OpenKey(kAppKey, platform::RegAccess::Full) != platform::RegStatus::Ok ||
        reg->ReadDword(kAppKey, kResetDelayValue, value) != platform::RegStatus::Ok) {
        return kDefaultResetDelayMs;
    }
    return value;
}

}  // namespace

bool TemplateState::IsTextSetting(const std::string& name) const {
    return Contains(textSettings, name);
}

bool TemplateState::IsNumericSetting(const std::string& name) const {
    return Contains(numericSettings, name);
}

TemplateState& Templates() {
    static TemplateState state;
    return state;
}

void ResetTemplates() {
    Templates() = TemplateState{};
}

std::string UpperAscii(std::string text) {
    return platform::AsciiUpper(std::move(text));
}

WriteValueLine ParseWriteValueLine(const std::string& upperLine) {
    WriteValueLine w;
    while (w.mark < 3 && static_cast<size_t>(w.mark) < upperLine.size() &&
           upperLine[w.mark] == '*') {
        ++w.mark;
    }
    std::string line = upperLine.substr(w.mark);
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
        w.hex = line;
        return w;
    }
    std::string part = line.substr(0, eq);
    w.hex = line.substr(eq + 1);
    size_t colon = part.find(':');
    w.name = part.substr(0, colon);
    if (colon != std::string::npos)
        w.value = part.substr(colon + 1);
    return w;
}

ByteString ParseHexBytes(const std::string& hex) {
    size_t n = std::min<size_t>(hex.size() / 2, 0xFFFF);
    ByteString bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = PairValue(hex.data() + 2 * i, 2);
    return bytes;
}

std::string DefaultOfValue(const std::string& value) {
    size_t first = value.find("..");
    if (first == std::string::npos)
        return value;
    size_t second = value.find("..", first + 2);
    if (second == std::string::npos)
        return std::string();
    return value.substr(first + 2, second - first - 2);
}

void LoadTemplateLines(TemplateState& state, const std::vector<std::string>& readLines,
                       const std::vector<std::string>& writeLines) {
    for (const std::string& line : readLines)
        LoadReadLine(state, UpperAscii(line));
    for (const std::string& line : writeLines)
        LoadWriteLine(state, UpperAscii(line));
}

void LoadTemplateSections(TemplateState& state, const std::string& modelFile) {
    auto ini = model::IniFile::Open(modelFile);
    LoadTemplateLines(state, ini->GetSection("NPA READ SETTING", kSectionBufferSize),
                      ini->GetSection("NPA WRITE VALUES", kSectionBufferSize));
}

void SetModelFile(const std::string& path) {
    Templates().modelFilePath = path;
}

void EnsureTemplatesLoaded() {
    TemplateState& state = Templates();
    if (state.loaded)
        return;
    state.loaded = true;
    LoadTemplateSections(state, state.modelFilePath);
    state.resetDelayMs = ReadResetDelay();
}

int GetModelDefaults(const std::string& /*port*/, TextTable& target, int nonUs) {
    const TemplateState& state = Templates();
    for (const auto& [name, value] : nonUs == 0 ? state.usDefaults : state.nonUsDefaults) {
        target[name] = value;
    }
    return 0;
}

std::string FormatHex(const uint8_t* bytes, size_t count) {
    std::string text;
    text.reserve(count * 2);
    char pair[3];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof pair, "%2.2X", bytes[i]);
        text += pair;
    }
    return text;
}

std::optional<ByteString> ComposeWriteCommand(TemplateState& state, const std::string& item,
                                              bool* isTextOrNumeric) {
    size_t colon = item.find(':');
    std::string name = item.substr(0, colon);
    std::string value = colon == std::string::npos ? std::string() : item.substr(colon + 1);
    bool isText = state.IsTextSetting(name);
    bool isNumeric = state.IsNumericSetting(name);
    if (isTextOrNumeric != nullptr)
        *isTextOrNumeric = isText || isNumeric;

    auto whole = state.writeCommands.find(item);
    if (whole != state.writeCommands.end())
        return whole->second;

    auto stored = state.writeCommands.find(name);
    if (stored == state.writeCommands.end())
        return std::nullopt;
    ByteString& cmd = stored->second;

    if (isText) {
        // The value that follows the head is whatever the line carried plus the text; the length
        // fields count exactly those bytes, so they must fit the one-byte fields of a write.
        size_t valueBytes = cmd.size() - kHeadLength + value.size();
        if (valueBytes > kMaxValueBytes)
            return std::nullopt;
        ByteString text(cmd);
        text.insert(text.end(), value.begin(), value.end());
        size_t packetLength = text.size() - 3;
        text[1] = static_cast<uint8_t>(packetLength >> 8);
        text[2] = static_cast<uint8_t>(packetLength);
        text[11] = static_cast<uint8_t>(valueBytes >> 8);
        text[12] = static_cast<uint8_t>(valueBytes);
        return text;
    }
    if (isNumeric) {
        auto v = static_cast<uint32_t>(AtoiLike(value));
        switch (cmd[12]) {
            case 1:
                cmd[13] = static_cast<uint8_t>(v);
                break;
            case 2:
                cmd[13] = static_cast<uint8_t>(v >> 8);
                cmd[14] = static_cast<uint8_t>(v);
                break;
            case 4:
                cmd[13] = static_cast<uint8_t>(v >> 24);
                cmd[14] = static_cast<uint8_t>(v >> 16);
                cmd[15] = static_cast<uint8_t>(v >> 8);
                cmd[16] = static_cast<uint8_t>(v);
                break;
            default:
                break;  // another width keeps the bytes of the line
        }
        return cmd;
    }
    return std::nullopt;
}

std::string DecodeSettingValue(const TemplateState& state, const std::string& name,
                               const uint8_t* bytes, size_t count) {
    if (count == 0 || bytes == nullptr)
        return std::string();
    auto names = state.valueNames.find(name);
    if (names != state.valueNames.end()) {
        auto text = names->second.find(FormatHex(bytes, count));
        if (text != names->second.end() && !text->second.empty())
            return text->second;
    }
    std::string text;
    if (state.IsTextSetting(name)) {
        size_t n = 0;
        while (n < count && bytes[n] != 0)
            ++n;
        text.assign(reinterpret_cast<const char*>(bytes), n);
    }
    if (state.IsNumericSetting(name)) {
        // A number is at most 4 bytes wide. Longer values decode exactly when the leading bytes
        // only extend the sign of the last four; any other value has no 32-bit number, and its
        // hex text is shown rather than a number it does not hold.
        size_t lead = count > 4 ? count - 4 : 0;
        uint32_t v = 0;
        for (size_t i = lead; i < count; ++i)
            v = (v << 8) | bytes[i];
        auto number = static_cast<int32_t>(v);
        if (lead > 0) {
            uint8_t fill = number < 0 ? 0xFF : 0x00;
            bool extendsSign =
                std::all_of(bytes, bytes + lead, [&](uint8_t b) { return b == fill; });
            if (!extendsSign)
                return FormatHex(bytes, count);
        }
        char buf[16];
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(number));
        text = buf;
    }
    return text;
}

std::string DecodeSettingValue(const std::string& name, const uint8_t* bytes, size_t count) {
    return DecodeSettingValue(Templates(), name, bytes, count);
}

std::optional<ByteString> ComposeWriteCommand(const std::string& item, bool* isTextOrNumeric) {
    return ComposeWriteCommand(Templates(), item, isTextOrNumeric);
}

}  // namespace nalo::exchange
