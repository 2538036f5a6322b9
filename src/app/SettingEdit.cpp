// Checking a setting edit against the model, the printer's choices and the forms' rules.
#include "app/SettingEdit.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "app/PrinterDiscovery.h"
#include "app/PrinterDoc.h"

namespace nalo::app {

namespace {

using model::SettingKind;

// The one driver whose duplex controls the forms disable (compared exactly).
constexpr const char* kNoDuplexDriver = "Arvo Laser Printer 3320";

// Drivers whose setup form hides eco mode and quiet mode (compared without letter case).
constexpr const char* kNoEcoQuietDrivers[] = {
    "Arvo Laser Printer 3320",       "Arvo Laser Printer 3320 PS3",  "Arvo Laser Printer 3320dn",
    "Arvo Laser Printer 3320dn PS3", "Arvo Laser Printer 3310",      "Arvo Laser Printer 3310 PS3",
    "Arvo Laser Printer 3310n",      "Arvo Laser Printer 3310n PS3", "Arvo Laser Printer 3310 XL",
    "Arvo Laser Printer 3310 PS",    "Arvo Laser Printer 3310n XL",  "Arvo Laser Printer 3310n PS",
};

std::string NameOfKey(const std::string& key) {
    return key.substr(0, key.find(':'));
}
std::string ValueOfKey(const std::string& key) {
    const size_t colon = key.find(':');
    return colon == std::string::npos ? std::string() : key.substr(colon + 1);
}

std::string Lookup(const TextTable& table, const std::string& name) {
    const auto it = table.find(name);
    return it == table.end() ? std::string() : it->second;
}

// A whole decimal number as a number field holds it; false for anything else.
bool ParseNumber(const std::string& text, long& out) {
    if (text.empty())
        return false;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size())
        return false;
    for (size_t j = i; j < text.size(); ++j) {
        if (text[j] < '0' || text[j] > '9')
            return false;
    }
    errno = 0;
    out = std::strtol(text.c_str(), nullptr, 10);
    return errno == 0;
}

bool NumberInRange(const std::string& value, long lo, long hi, std::string& canonical,
                   std::string& error) {
    long n = 0;
    if (!ParseNumber(value, n) || n < lo || n > hi) {
        error = "expects a number from " + std::to_string(lo) + " to " + std::to_string(hi);
        return false;
    }
    canonical = std::to_string(n);
    return true;
}

size_t CharacterCount(const std::string& text) {
    size_t count = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80)
            ++count;  // UTF-8 continuation bytes do not start a character
    }
    return count;
}

std::string JoinChoices(const std::vector<std::string>& values) {
    std::string out;
    for (const auto& v : values)
        out += (out.empty() ? "" : ", ") + v;
    return out.empty() ? std::string("(none)") : out;
}

bool CheckList(const CPrinterDoc& doc, const model::ListSetting& list, const std::string& value,
               std::string& stored, std::string& error) {
    const std::string name = NameOfKey(list.Key(0));
    const std::string choices = Lookup(doc.supportedValues, name);
    std::vector<std::string> offered;
    bool currentOffered = false;
    const std::string current = name + ":" + Lookup(doc.currentValues, name);
    for (size_t i = 0; i < list.Count(); ++i) {
        const std::string entry = ValueOfKey(list.Key(i));
        // With values from the printer, a list offers only what the printer reports.
        if (doc.connectionMode != 1 && choices.find(entry) == std::string::npos)
            continue;
        offered.push_back(entry);
        if (EqualsNoCase(list.Key(i), current))
            currentOffered = true;
    }
    if (EqualsNoCase(name, "Finish.DuplexBind") && doc.driverName == kNoDuplexDriver) {
        error = "cannot be changed on this printer model";
        return false;
    }
    if (!currentOffered) {
        error = "cannot be changed: its current value is not among the values offered";
        return false;
    }
    for (const auto& entry : offered) {
        if (EqualsNoCase(entry, value)) {
            stored = entry;
            return true;
        }
    }
    error = "expects one of: " + JoinChoices(offered);
    return false;
}

bool CheckToggle(const CPrinterDoc& doc, const model::ToggleSetting& toggle,
                 const std::string& value, std::string& stored, std::string& error) {
    const std::string name = NameOfKey(toggle.keys[0]);
    if ((EqualsNoCase(name, "Parallel.AdvancedStatus") &&
         doc.portName.find("LPT") != std::string::npos && doc.connectionMode == 0) ||
        (EqualsNoCase(name, "Finish.Duplex") && doc.driverName == kNoDuplexDriver)) {
        error = "cannot be changed on this printer connection or model";
        return false;
    }
    for (const auto& key : toggle.keys) {
        if (EqualsNoCase(ValueOfKey(key), value)) {
            stored = ValueOfKey(key);
            return true;
        }
    }
    error = "expects one of: " + ValueOfKey(toggle.keys[0]) + ", " + ValueOfKey(toggle.keys[1]);
    return false;
}

}  // namespace

std::string SectionOfName(const model::SettingDefinitions& defs, const std::string& npaName) {
    for (const auto& entry : model::SettingCatalogue()) {
        const std::string name = defs.NpaName(entry.section);
        if (!name.empty() && EqualsNoCase(name, npaName))
            return entry.section;
    }
    return std::string();
}

std::string DisplayTextOf(const model::SettingDefinitions& defs, const std::string& section,
                          const std::string& value) {
    const model::ListSetting* list = defs.List(section);
    if (list == nullptr)
        return std::string();
    for (size_t i = 0; i < list->Count(); ++i) {
        if (EqualsNoCase(ValueOfKey(list->Key(i)), value))
            return list->Display(i);
    }
    return std::string();
}

bool PrepareSettingEdit(const CPrinterDoc& doc, const std::string& name, const std::string& value,
                        SettingEdit& edit, std::string& error) {
    const model::SettingDefinitions& defs = doc.definitions;
    const std::string section = SectionOfName(defs, name);
    if (section.empty()) {
        error = "is not a setting of this printer model";
        return false;
    }
    edit.section = section;
    edit.npaName = defs.NpaName(section);
    if (section == "Ecomode" || section == "Quietmode") {
        for (const char* driver : kNoEcoQuietDrivers) {
            if (EqualsNoCase(doc.driverName, driver)) {
                error = "is not offered for this printer model";
                return false;
            }
        }
    }
    const std::string current = Lookup(doc.currentValues, edit.npaName);
    if (const auto* list = defs.List(section)) {
        return CheckList(doc, *list, value, edit.valueText, error);
    }
    if (const auto* toggle = defs.Toggle(section)) {
        return CheckToggle(doc, *toggle, value, edit.valueText, error);
    }
    if (const auto* range = defs.Range(section)) {
        long lo = range->minVal;
        long hi = range->maxVal;
        // The toner field shows the printer's value plus one and stores the shown number minus
        // one, so the values it can store lie one below its spin range.
        if (range->name == "QUALITY.TONERDARKNESS") {
            --lo;
            --hi;
        }
        return NumberInRange(value, lo, hi, edit.valueText, error);
    }
    if (const auto* switched = defs.RangeValue(section)) {
        if (!switched->value.empty() && EqualsNoCase(value, switched->value)) {
            edit.valueText = switched->value;
            return true;
        }
        if (!NumberInRange(value, switched->minVal, switched->maxVal, edit.valueText, error)) {
            error += " or " + switched->value;
            return false;
        }
        return true;
    }
    if (const auto* choice = defs.RangeChoice(section)) {
        const bool assignment = choice->choices.size() >= 2;
        if (assignment && !choice->choices[0].empty() &&
            EqualsNoCase(current, choice->choices[0])) {
            error = "cannot be changed while it is " + choice->choices[0];
            return false;
        }
        // A tray assignment's first choice (none) can be shown but never chosen.
        for (size_t i = assignment ? 1 : 0; i < choice->choices.size(); ++i) {
            if (!choice->choices[i].empty() && EqualsNoCase(value, choice->choices[i])) {
                edit.valueText = choice->choices[i];
                return true;
            }
        }
        if (!NumberInRange(value, choice->minVal, choice->maxVal, edit.valueText, error)) {
            for (size_t i = assignment ? 1 : 0; i < choice->choices.size(); ++i) {
                if (!choice->choices[i].empty())
                    error += " or " + choice->choices[i];
            }
            return false;
        }
        return true;
    }
    if (const auto* text = defs.Text(section)) {
        if (CharacterCount(value) > static_cast<size_t>(std::max(text->maxLength, 0))) {
            error = "takes at most " + std::to_string(text->maxLength) + " characters";
            return false;
        }
        edit.valueText = value;
        return true;
    }
    error = "is not a setting of this printer model";
    return false;
}

}  // namespace nalo::app
