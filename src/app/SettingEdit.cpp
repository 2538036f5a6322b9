// Checking a setting edit against the model, the printer's choices and the forms' rules.
#include "app/SettingEdit.h"

#include "app/PrinterDoc.h"
#include "app/forms/FormHelpers.h"
#include "app/forms/FormSource.h"
#include "app/forms/SettingItems.h"

namespace nalo::app {

// Forwards to the forms' helper, so callers outside the forms get the same letter-case-blind
// lookup.
std::string SectionOfName(const model::SettingDefinitions& defs, const std::string& npaName) {
    return forms::SectionOfName(defs, npaName);
}

// Walks the list entries in order and returns the display text of the first entry whose key value
// matches value, ignoring letter case.
std::string DisplayTextOf(const model::SettingDefinitions& defs, const std::string& section,
                          const std::string& value) {
    const model::ListSetting* list = defs.List(section);
    if (list == nullptr)
        return std::string();
    for (size_t i = 0; i < list->Count(); ++i) {
        if (forms::EqualsIgnoringCase(forms::ValueOfKey(list->Key(i)), value))
            return list->Display(i);
    }
    return std::string();
}

// Runs the same document-scope check the forms use; on failure edit is left as it was and error
// carries the reason.
bool PrepareSettingEdit(const CPrinterDoc& doc, const std::string& name, const std::string& value,
                        SettingEdit& edit, std::string& error) {
    forms::CheckedItem checked;
    if (!forms::CheckSettingItem(forms::FormSource::Of(doc), forms::CheckScope::Document,
                                 {name, value}, checked, error)) {
        return false;
    }
    edit = {checked.section, checked.npaName, checked.valueText};
    return true;
}

}  // namespace nalo::app
