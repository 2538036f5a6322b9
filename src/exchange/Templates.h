// NPA command templates: the [NPA READ SETTING] and [NPA WRITE VALUES] sections of the selected
// model file turned into identifier, value-name, default and write-command tables, loaded once
// per run; the write command of one item NAME:VALUE; value bytes decoded back into value texts.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace nalo::exchange {

using ByteString = std::vector<uint8_t>;
using TextTable = std::unordered_map<std::string, std::string>;

// The engine's template state (one default instance behind the free functions; tests may reset it).
// No lock: the program runs one exchange operation at a time, on whichever thread runs it (the
// start-up's read worker included), so the tables are never touched by two threads at once.
struct TemplateState {
    std::string modelFilePath;
    bool loaded = false;
    uint32_t resetDelayMs = 5000;
    std::unordered_map<std::string, ByteString> readTemplates;
    std::unordered_map<std::string, TextTable> valueNames;  // NAME -> (hex text -> value text)
    std::vector<std::string> textSettings;
    std::vector<std::string> numericSettings;
    std::unordered_map<std::string, ByteString> writeCommands;
    TextTable usDefaults;
    TextTable nonUsDefaults;

    bool IsTextSetting(const std::string& name) const;
    bool IsNumericSetting(const std::string& name) const;
};

TemplateState& Templates();  // the process's instance
void ResetTemplates();       // back to the start state (tests)

void SetModelFile(const std::string& path);
void EnsureTemplatesLoaded();
int GetModelDefaults(const std::string& port, TextTable& target, int nonUs);
std::string FormatHex(const uint8_t* bytes, size_t count);
std::string DecodeSettingValue(const std::string& name, const uint8_t* bytes, size_t count);

// The write command for one item NAME:VALUE (already upper-cased by the caller), or nothing when
// the model has no command for it. isTextOrNumeric tells the caller that NAME is a text or numeric
// setting (whose missing command stops a write list).
std::optional<ByteString> ComposeWriteCommand(const std::string& item,
                                              bool* isTextOrNumeric = nullptr);

// Upper-cases ASCII letters only (multi-byte text stays intact).
std::string UpperAscii(std::string text);

// --- The loader and the composer on a given state (the model check builds its own state) ---

// A write command carries at most this many value bytes: its length fields are written one byte
// wide (the high bytes stay 0), so more would wrap them.
inline constexpr size_t kMaxValueBytes = 245;

// One [NPA WRITE VALUES] line (already upper-cased) taken apart.
struct WriteValueLine {
    int mark = 0;       // number of leading "*" (0 to 3)
    std::string name;   // text before the first ":" of the part before the first "="
    std::string value;  // the rest of that part
    std::string hex;    // the text after the first "=" (the whole line when there is none)
};
WriteValueLine ParseWriteValueLine(const std::string& upperLine);

// HEX text to bytes: two characters per byte, each pair converted like strtol base 16 (leading
// blanks and a sign accepted, stops at a non-hex character, no digits give 0), modulo 256; an odd
// last character is ignored.
ByteString ParseHexBytes(const std::string& hex);

// The default a line records once its mark is removed: the value text, or for a range
// "MIN..DEFAULT..MAX" the text between the first two "..", empty without a second "..".
std::string DefaultOfValue(const std::string& value);

// Fills state's tables from the lines of the two sections (each upper-cased here), as the load
// does. Neither the loaded flag nor resetDelayMs is touched.
void LoadTemplateLines(TemplateState& state, const std::vector<std::string>& readLines,
                       const std::vector<std::string>& writeLines);
// The same from the two sections of a model file (32767-byte section buffers).
void LoadTemplateSections(TemplateState& state, const std::string& modelFile);

// Compose and decode on a given state. Composing a numeric setting changes its stored command.
std::optional<ByteString> ComposeWriteCommand(TemplateState& state, const std::string& item,
                                              bool* isTextOrNumeric = nullptr);
std::string DecodeSettingValue(const TemplateState& state, const std::string& name,
                               const uint8_t* bytes, size_t count);

}  // namespace nalo::exchange
