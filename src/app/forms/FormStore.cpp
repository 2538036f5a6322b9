// The store helpers of the form base: one value text per user action, into the document.
#include "app/forms/FormStore.h"

#include "app/PrinterDoc.h"
#include "app/forms/FormHelpers.h"

namespace nalo::app::forms {

namespace {
bool Store(CPrinterDoc& doc, const std::string& name, const std::string& value) {
    if (name.empty())
        return false;
    doc.StoreValue(name, value);
    return true;
}

bool StoreKey(CPrinterDoc& doc, const std::string& key) {
    return Store(doc, NameOfKey(key), ValueOfKey(key));
}
}  // namespace

bool StoreChoice(CPrinterDoc& doc, const ControlState& list) {
    if (list.selected < 0 || list.selected >= static_cast<int>(list.entries.size()))
        return false;
    return StoreKey(doc, list.entries[static_cast<size_t>(list.selected)].key);
}

bool StoreToggle(CPrinterDoc& doc, bool checked, const model::ToggleSetting& toggle) {
    return StoreKey(doc, toggle.keys[checked ? 1 : 0]);
}

bool StoreText(CPrinterDoc& doc, const std::string& text, const std::string& npaName) {
    return Store(doc, npaName, text);
}

bool StoreNumber(CPrinterDoc& doc, const std::string& fieldText, const model::RangeSetting& range) {
    // The toner field shows one more than the printer's value, so every store takes one off,
    // whether the value came from the printer or not.
    if (range.name == "QUALITY.TONERDARKNESS")
        return Store(doc, range.name, std::to_string(LeadingNumber(fieldText) - 1));
    return Store(doc, range.name, fieldText);
}

bool StoreSwitchedNumber(CPrinterDoc& doc, bool checked, const std::string& fieldText,
                         const model::RangeValueSetting& setting) {
    return Store(doc, setting.name, checked ? fieldText : setting.value);
}

bool StoreChoiceOrText(CPrinterDoc& doc, GroupChoice choice, const std::string& fieldText,
                       const model::RangeChoiceSetting& setting) {
    auto slot = [&setting](size_t i) {
        return i < setting.choices.size() ? setting.choices[i] : std::string();
    };
    switch (choice) {
        case GroupChoice::Auto:
        case GroupChoice::None:
            return Store(doc, setting.name, slot(0));
        case GroupChoice::Off:
            return Store(doc, setting.name, slot(1));
        case GroupChoice::Number:
            return Store(doc, setting.name, fieldText);
    }
    return false;
}

}  // namespace nalo::app::forms
