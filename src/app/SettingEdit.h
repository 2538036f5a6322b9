// One edit of one setting, checked the way the category forms would let a user make it: the
// setting must be one of the model's, changeable on its form, and the value one the form offers
// (a listed choice the printer reports, one of a two-state setting's values, a number within the
// spin range, a text within its length).
#pragma once

#include <string>
#include <vector>

#include "model/SettingRecords.h"

namespace nalo::app {

class CPrinterDoc;

struct SettingEdit {
    std::string section;    // catalogue section ("PaperSrc")
    std::string npaName;    // the model's spelling
    std::string valueText;  // what the form would store
};

// Fills edit, or error with the reason when the edit is not possible. name is compared with the
// NPA names of the model without regard to letter case; so are listed values.
bool PrepareSettingEdit(const CPrinterDoc& doc, const std::string& name, const std::string& value,
                        SettingEdit& edit, std::string& error);

// The catalogue section whose record carries npaName (letter case ignored), or empty.
std::string SectionOfName(const model::SettingDefinitions& defs, const std::string& npaName);

// The display text of a list setting's value (empty when none or not a list).
std::string DisplayTextOf(const model::SettingDefinitions& defs, const std::string& section,
                          const std::string& value);

}  // namespace nalo::app
