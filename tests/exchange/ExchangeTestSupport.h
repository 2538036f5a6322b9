// Shared helpers of the exchange tests: packets written as hex, and a template state built from
// model-file lines without a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exchange/Exchange.h"
#include "exchange/Templates.h"

namespace nalo::exchange::testing {

// "A5 00 0F 50" (blanks and newlines ignored) -> bytes.
inline std::vector<uint8_t> Hex(const std::string& text) {
    std::vector<uint8_t> out;
    std::string digits;
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '|')
            digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Resets the exchange and installs tables loaded from the given section lines, marked loaded so
// that no model file is read.
inline void InstallTemplates(const std::vector<std::string>& readLines,
                             const std::vector<std::string>& writeLines) {
    ResetExchangeForTests();
    LoadTemplateLines(Templates(), readLines, writeLines);
    Templates().loaded = true;
}

}  // namespace nalo::exchange::testing
