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

TemplateState& Templates();   // the process's instance
void ResetTemplates();        // back to the start state (tests)

void SetModelFile(const std::string& path);
void EnsureTemplatesLoaded();
int GetModelDefaults(const std::string& port, TextTable& target, int nonUs);
std::string FormatHex(const uint8_t* bytes, size_t count);
std::string DecodeSettingValue(const std::string& name, const uint8_t* bytes, size_t count);

// The write command for one item NAME:VALUE (already upper-cased by the caller), or nothing when
// the model has no command for it. isTextOrNumeric tells the caller that NAME is a text or numeric
// setting (whose missing command stops a write list).
std::optional<ByteString> ComposeWriteCommand(const std::string& item, bool* isTextOrNumeric = nullptr);

// Upper-cases ASCII letters only (multi-byte text stays intact).
std::string UpperAscii(std::string text);

}  // namespace nalo::exchange
