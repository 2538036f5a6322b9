// What the form helpers read from the settings document, gathered in one value so that the same
// rules serve a form over the document and a check of command-line items.
#pragma once

#include <string>

#include "exchange/Templates.h"
#include "model/SettingRecords.h"

namespace nalo::app {
class CPrinterDoc;
}

namespace nalo::app::forms {

using exchange::TextTable;

struct FormSource {
    const model::SettingDefinitions* definitions = nullptr;
    const TextTable* currentValues = nullptr;
    const TextTable* supportedValues = nullptr;
    int connectionMode = 1;  // 0 values read from the printer, 1 not read back
    std::string portName;
    std::string driverName;  // the document's driver name (duplex rules)
    // The chosen printer's driver as the start-up's printer table names it (the setup form's
    // eco-mode and quiet-mode rule); the start-up copies it into the document's driver name.
    std::string printerDriver;

    // The document's tables and fields (the tables are referred to, not copied).
    static FormSource Of(const CPrinterDoc& doc);

    // currentValues[name], empty when missing.
    std::string Current(const std::string& name) const;
    // supportedValues[name], empty when missing.
    std::string Supported(const std::string& name) const;
};

}  // namespace nalo::app::forms
