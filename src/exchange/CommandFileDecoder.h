// Reads a command file (or what the link delivers to a parallel port: offline packet, commands,
// online packet) back into NAME:VALUE items with the model's tables, and reports every part of the
// bytes that is not a well-formed command, by byte offset. Works on any input without reading
// outside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "exchange/Templates.h"

namespace nalo::exchange {

struct CommandFileEntry {
    enum class Kind {
        Setting,          // a settings write: text is NAME:VALUE
        Offline,          // go offline
        Online,           // go online
        RestoreDefaults,  // restore factory defaults
        Problem,          // text describes what is wrong at offset
    };
    Kind kind = Kind::Problem;
    size_t offset = 0;  // first byte of the packet (of the setting's record for settings)
    std::string text;
};

struct CommandFileReport {
    std::vector<CommandFileEntry> entries;  // in file order
    size_t packets = 0;                     // whole packets found, start packets included
    bool WellFormed() const;
};

// Decodes size bytes at data with the identifier and value tables of a template state
// (readTemplates, valueNames, textSettings, numericSettings). A value is named by the same rule as
// a value the printer reports: a listed value name first, then text, then number.
CommandFileReport DecodeCommandFile(const uint8_t* data, size_t size, const TemplateState& tables);

// One output line: NAME:VALUE for a setting, "# offline request at offset N" and the like for the
// fixed packets, "error at offset N: ..." for a problem.
std::string FormatCommandFileEntry(const CommandFileEntry& entry);

}  // namespace nalo::exchange
