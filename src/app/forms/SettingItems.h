// The one grammar of setting items given as text (NAME=VALUE or NAME:VALUE) and the one checker
// that decides whether a value can be stored, by the same rules the forms apply: a setting shown
// on a form, a value the control offers, a number within the spin range, a text within its length
// and free of control characters.
#pragma once

#include <string>
#include <vector>

#include "app/forms/FormSource.h"

namespace nalo::app {
class CPrinterDoc;
}

namespace nalo::app::forms {

struct SettingItem {
    std::string name;
    std::string value;
};

// Splits text at the first "=" or ":", whichever comes first. False with a message for text
// without a separator or without a name.
bool ParseSettingItem(const std::string& text, SettingItem& item, std::string& error);

// What a checked item stores.
struct CheckedItem {
    std::string section;    // catalogue section ("PaperSrc")
    std::string npaName;    // the model's spelling of the name
    std::string valueText;  // the value as the form would store it (the model's spelling)
};

// How much of the document the check consults.
enum class CheckScope {
    // The forms over this document: the printer's choices, the current values, and the model
    // rules for the port and driver all apply (naloctl set).
    Document,
    // The model file alone (writing a command file without a printer): every listed value of the
    // model is offered; rules that depend on current values do not apply.
    ModelOnly,
};

// True with out filled when item can be stored; false with the reason in error, an English phrase
// that follows the item's name ("is not a setting of this printer model"). Names are compared
// without letter case; so are listed values and the fixed values of numbers (OFF, AUTO).
// A record that no form shows is checked by its kind alone, as a lone control of that kind.
// The catalogue section whose record carries npaName (letter case ignored), or empty.
std::string SectionOfName(const model::SettingDefinitions& defs, const std::string& npaName);

bool CheckSettingItem(const FormSource& source, CheckScope scope, const SettingItem& item,
                      CheckedItem& out, std::string& error);

// Stores a checked item as a form's notice sequence does: MarkChanged, then the value into both
// currentValues and pendingChanges under the model's spelling of the name.
void StoreCheckedItem(CPrinterDoc& doc, const CheckedItem& item);

}  // namespace nalo::app::forms
