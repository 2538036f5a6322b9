// Profile (INI) reader with the semantics the model description files rely on: section and key
// names match case-insensitively, a missing key yields the default, a text is cut to size - 1
// characters, a number is the decimal at the start of the value, a section can be read whole as
// NUL-ended lines. A file is read from disk once; every later lookup is answered from memory.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace nalo::model {

class IniFile {
  public:
    // Loads (once per path and process, see Open) the file at path. A missing or unreadable file
    // behaves as an empty file.
    static std::shared_ptr<const IniFile> Open(const std::string& path);
    // Parses text as an INI file (tests, fuzzing).
    static std::shared_ptr<const IniFile> FromText(const std::string& text);
    // Forgets every cached file (tests that rewrite a file under the same path).
    static void ClearCache();

    bool Exists() const;  // the file could be read

    // GetPrivateProfileString: value of key in section, or def (trailing blanks removed) when
    // missing; cut to size - 1 bytes, never inside a UTF-8 character. Keys and values are trimmed
    // of surrounding blanks; a value in a matching pair of quotation marks loses them; lines
    // starting with ";" are comments; the first section and the first key of a name win.
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& def = "", size_t size = 256) const;
    // GetPrivateProfileInt: the decimal number at the start of the value (leading blanks, optional
    // sign; saturated at the int range), def when the key is missing or its value is empty, 0 when
    // the value does not start with a number.
    int GetInt(const std::string& section, const std::string& key, int def) const;
    // GetPrivateProfileSection: every line of the section (key=value as written, or the whole
    // line when it has no "="), in file order, within a buffer of size bytes (each line takes its
    // length + 1; lines that no longer fit are lost).
    std::vector<std::string> GetSection(const std::string& section, size_t size = 32767) const;
    // Section names in file order.
    std::vector<std::string> SectionNames() const;

    // Comma list: split on ",", empty items skipped.
    static std::vector<std::string> SplitList(const std::string& text);

    struct Impl;
    explicit IniFile(std::shared_ptr<Impl> impl);

  private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace nalo::model
