// The form base's store helpers: each turns what a control holds into one value text and writes it
// under the setting's NPA name into both currentValues and pendingChanges of the document. They do
// not mark the document modified; the notice sequences of FormModel call MarkChanged first.
#pragma once

#include <string>

#include "app/forms/ControlState.h"
#include "model/SettingRecords.h"

namespace nalo::app {
class CPrinterDoc;
}

namespace nalo::app::forms {

// Each returns true when it stored a value, false when there was nothing to store (a list without
// a selection, a record the model lacks).
bool StoreChoice(CPrinterDoc& doc, const ControlState& list);
bool StoreToggle(CPrinterDoc& doc, bool checked, const model::ToggleSetting& toggle);
bool StoreText(CPrinterDoc& doc, const std::string& text, const std::string& npaName);
// Toner darkness stores the shown number minus one, whatever the connection mode.
bool StoreNumber(CPrinterDoc& doc, const std::string& fieldText, const model::RangeSetting& range);
bool StoreSwitchedNumber(CPrinterDoc& doc, bool checked, const std::string& fieldText,
                         const model::RangeValueSetting& setting);

// Which choice a grouped number control stores.
enum class GroupChoice {
    Auto,    // buffer: choice [0]
    None,    // tray assignment: choice [0]
    Off,     // tray assignment: choice [1]
    Number,  // either group: the typed text
};
bool StoreChoiceOrText(CPrinterDoc& doc, GroupChoice choice, const std::string& fieldText,
                       const model::RangeChoiceSetting& setting);

}  // namespace nalo::app::forms
