// The load helpers of the form base and the forms' model rules, over control states.
#include "app/forms/FormHelpers.h"
#include "platform/AsciiCase.h"

#include <algorithm>
#include <climits>

namespace nalo::app::forms {

namespace {

// Drivers whose setup form hides eco mode and quiet mode (compared without letter case).
constexpr const char* kNoEcoQuietDrivers[] = {
    "Arvo Laser Printer 3320",       "Arvo Laser Printer 3320 PS3",  "Arvo Laser Printer 3320dn",
    "Arvo Laser Printer 3320dn PS3", "Arvo Laser Printer 3310",      "Arvo Laser Printer 3310 PS3",
    "Arvo Laser Printer 3310n",      "Arvo Laser Printer 3310n PS3", "Arvo Laser Printer 3310 XL",
    "Arvo Laser Printer 3310 PS",    "Arvo Laser Printer 3310n XL",  "Arvo Laser Printer 3310n PS",
};

// The setting whose number the quality form shows one higher than the printer reports.
constexpr const char* kTonerDarkness = "QUALITY.TONERDARKNESS";

// A spin control holds a 16-bit position within its range; setting it writes the field.
void SetPosition(ControlState& spin, ControlState& field, int position) {
    // The position is clamped first to the 16-bit range, then to the spin's range when that range
    // is ordered. An inverted range (min > max) skips the second clamp. Example: range 1..99 and
    // current "250" give position 99 and field text "99". The field text always ends up matching
    // the spin's position.
    position = std::clamp(position, SHRT_MIN, SHRT_MAX);
    if (spin.rangeMin <= spin.rangeMax)
        position = std::clamp(position, spin.rangeMin, spin.rangeMax);
    spin.position = position;
    field.text = std::to_string(position);
}

void SetRange(ControlState& spin, int lower, int upper) {
    spin.rangeMin = lower;
    spin.rangeMax = upper;
}

// Records the deciding rule together with the enabled state, so a listing can later say why a
// control is disabled.
void Enable(ControlState& state, bool enabled, StateRule rule) {
    state.enabled = enabled;
    state.rule = rule;
}

// A record the model file lacks has no NPA name: its controls are disabled so that nothing can
// be stored under an empty name.
bool DisableWhenMissing(const std::string& name, std::initializer_list<ControlState*> controls) {
    // Callers call this after writing the value, so a missing record still shows its text or
    // position but ends up disabled and unchecked. The return value tells ShowText and ShowNumber
    // to skip marking the state Loaded.
    if (!name.empty())
        return false;
    for (ControlState* c : controls) {
        c->enabled = false;
        c->checked = false;
        c->rule = StateRule::MissingSetting;
    }
    return true;
}

}  // namespace

// A key without ":" makes find return npos, and substr(0, npos) then gives the whole key as the
// name.
std::string NameOfKey(const std::string& key) {
    return key.substr(0, key.find(':'));
}

// Only the first ":" splits the key, so "A:B:C" has the value "B:C".
std::string ValueOfKey(const std::string& key) {
    const size_t colon = key.find(':');
    return colon == std::string::npos ? std::string() : key.substr(colon + 1);
}

// Parsing stops at the first non-digit: "12ms" gives 12, while "", "auto" and "-" give 0. The
// value saturates at INT_MAX digit by digit, so "99999999999" gives 2147483647 and "-99999999999"
// gives -2147483647.
int LeadingNumber(const std::string& text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min<long long>(value * 10 + (text[i] - '0'), INT_MAX);
    }
    return static_cast<int>(negative ? -value : value);
}

// Strings of different length never match. Otherwise the bytes are compared one by one after
// AsciiLower, so only ASCII letters fold.
bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (platform::AsciiLower(a[i]) != platform::AsciiLower(b[i]))
            return false;
    }
    return true;
}

// The entries are rebuilt from the model's list on every load. When connectionMode is not 1, an
// entry is kept only if its value text occurs anywhere in the string Supported returns for its
// name. An entry whose value part is empty is always kept, because find of "" returns 0.
void FillChoiceBox(const FormSource& doc, const model::ListSetting& list, ControlState& box) {
    box.entries.clear();
    box.selected = -1;
    for (size_t i = 0; i < list.Count(); ++i) {
        const std::string& key = list.Key(i);
        if (doc.connectionMode != 1) {
            // With values from the printer only the values it reports are offered.
            const std::string choices = doc.Supported(NameOfKey(key));
            if (choices.find(ValueOfKey(key)) == std::string::npos)
                continue;
        }
        box.entries.push_back({list.Display(i), key});
    }
    // The setting's name comes from the model's first key, even when that entry was filtered out.
    // An empty list gives an empty name.
    const std::string name = list.Count() > 0 ? NameOfKey(list.Key(0)) : std::string();
    // The entries are already filled at this point, so on this driver the duplex-binding list
    // keeps its entries but has no selection and is disabled.
    if (EqualsIgnoringCase(name, "Finish.DuplexBind") && doc.driverName == kNoDuplexDriver) {
        Enable(box, false, StateRule::DuplexDriver);
        return;
    }
    // The first offered key that equals NAME:current (letter case ignored) is selected. Example:
    // name "Finish.DuplexBind" and current "long" match the entry keyed "Finish.DuplexBind:Long".
    const std::string current = doc.Current(name);
    const std::string wanted = name + ":" + current;
    for (size_t i = 0; i < box.entries.size(); ++i) {
        if (!EqualsIgnoringCase(box.entries[i].key, wanted))
            continue;
        box.selected = static_cast<int>(i);
        // A current value containing "Unsupported" is still selected, but the list's enabled state
        // is not changed.
        if (current.find("Unsupported") != std::string::npos)
            box.rule = StateRule::UnsupportedValue;  // enabled state left as it was
        else
            Enable(box, true, StateRule::Loaded);
        return;
    }
    // Nothing matched. The rule is MissingSetting when the model's list is empty. Otherwise it is
    // ValueNotOffered, which also covers a current value that the Supported filter removed.
    Enable(box, false, list.Count() == 0 ? StateRule::MissingSetting : StateRule::ValueNotOffered);
}

// keys[0] is read, so the toggle's key list must not be empty.
void ShowToggle(const FormSource& doc, const model::ToggleSetting& toggle, ControlState& box) {
    const std::string name = NameOfKey(toggle.keys[0]);
    if (name.empty()) {
        box.checked = false;
        Enable(box, false, StateRule::MissingSetting);
        return;
    }
    const std::string current = doc.Current(name);
    // The advanced-status box is disabled for a port name containing "LPT" when connectionMode is
    // 0, and its check mark keeps its earlier state.
    if (EqualsIgnoringCase(name, "Parallel.AdvancedStatus") &&
        doc.portName.find("LPT") != std::string::npos && doc.connectionMode == 0) {
        Enable(box, false, StateRule::AdvancedStatusOnLpt);  // the check mark stays as it was
        return;
    }
    // The driver name is compared exactly here, unlike the eco and quiet list, which ignores
    // letter case.
    if (EqualsIgnoringCase(name, "Finish.Duplex") && doc.driverName == kNoDuplexDriver) {
        Enable(box, false, StateRule::DuplexDriver);
        return;
    }
    // keys[0] counts as the unchecked value, and any other current value checks the box. Example:
    // with keys[0] "Finish.Duplex:Off", current "On" checks the box and current "off" unchecks it.
    box.checked = !EqualsIgnoringCase(toggle.keys[0], name + ":" + current);
    box.rule = StateRule::Loaded;  // enabled state left as it was
}

void ShowText(const FormSource& doc, const model::TextSetting& setting, ControlState& field) {
    // The text is written before the missing-record check. A negative model length is stored as 0,
    // which means no limit.
    field.text = doc.Current(setting.name);
    field.maxLength = std::max(setting.maxLength, 0);
    if (DisableWhenMissing(setting.name, {&field}))
        return;
    field.rule = StateRule::Loaded;
}

void ShowNumber(const FormSource& doc, const model::RangeSetting& range, ControlState& spin,
                ControlState& field) {
    SetRange(spin, range.minVal, range.maxVal);
    int position = LeadingNumber(doc.Current(range.name));
    // When connectionMode is 0, the toner darkness number is shown one higher than reported: the
    // printer's "3" appears as 4. The name is compared exactly.
    if (range.name == kTonerDarkness && doc.connectionMode == 0)
        ++position;
    SetPosition(spin, field, position);
    if (DisableWhenMissing(range.name, {&spin, &field}))
        return;
    spin.rule = field.rule = StateRule::Loaded;
}

void ShowSwitchedNumber(const FormSource& doc, const model::RangeValueSetting& setting,
                        ControlState& spin, ControlState& field, ControlState& box) {
    SetRange(spin, setting.minVal, setting.maxVal);
    const std::string current = doc.Current(setting.name);
    // setting.value is the off value, and any other current value checks the box. Example: value
    // "Off" and current "30" check the box at position 30, while current "OFF" unchecks it and
    // shows minVal.
    int position = setting.minVal;
    if (!EqualsIgnoringCase(current, setting.value)) {
        box.checked = true;
        box.rule = StateRule::SwitchedOn;
        Enable(spin, true, StateRule::SwitchedOn);
        Enable(field, true, StateRule::SwitchedOn);
        position = LeadingNumber(current);
    } else {
        // The field and spin keep their state: the template creates them disabled.
        box.checked = false;
        box.rule = StateRule::SwitchedOff;
    }
    SetPosition(spin, field, position);
    // The return value is ignored, and a missing record overrides every state set above, including
    // a checked box.
    DisableWhenMissing(setting.name, {&box, &spin, &field});
}

void ShowAutoNumber(const FormSource& doc, const model::RangeChoiceSetting& setting,
                    ControlState& spin, ControlState& field, ControlState& autoRadio,
                    ControlState& numberRadio) {
    SetRange(spin, setting.minVal, setting.maxVal);
    const std::string current = doc.Current(setting.name);
    // choices[0] is the auto value. Without choices it is "", so only an empty current value
    // counts as auto.
    const std::string autoValue = setting.choices.empty() ? std::string() : setting.choices[0];
    int position = setting.minVal;
    if (!EqualsIgnoringCase(current, autoValue)) {
        autoRadio.checked = false;
        numberRadio.checked = true;
        autoRadio.rule = numberRadio.rule = StateRule::NumberValue;
        Enable(spin, true, StateRule::NumberValue);
        Enable(field, true, StateRule::NumberValue);
        position = LeadingNumber(current);
    } else {
        autoRadio.checked = true;
        numberRadio.checked = false;
        autoRadio.rule = numberRadio.rule = StateRule::AutoValue;
    }
    SetPosition(spin, field, position);
    // The controls are disabled after SetPosition, so in the auto state the field still shows
    // minVal.
    if (autoRadio.checked) {
        Enable(spin, false, StateRule::AutoValue);
        Enable(field, false, StateRule::AutoValue);
    }
    DisableWhenMissing(setting.name, {&autoRadio, &numberRadio, &spin, &field});
}

void ShowAssignment(const FormSource& doc, const model::RangeChoiceSetting& setting,
                    ControlState& spin, ControlState& field, ControlState& noneRadio,
                    ControlState& offRadio, ControlState& numberRadio) {
    SetRange(spin, setting.minVal, setting.maxVal);
    const std::string current = doc.Current(setting.name);
    // choices[0] is the none value and choices[1] the off value. None is tested first, so with no
    // choices an empty current value lands in the none branch.
    const std::string none = setting.choices.size() > 0 ? setting.choices[0] : std::string();
    const std::string off = setting.choices.size() > 1 ? setting.choices[1] : std::string();
    int position = setting.minVal;
    // At none, only the off and number radios are disabled. The spin and field keep their earlier
    // enabled state.
    if (EqualsIgnoringCase(current, none)) {
        noneRadio.checked = true;
        offRadio.checked = numberRadio.checked = false;
        noneRadio.rule = StateRule::AssignmentNone;
        Enable(offRadio, false, StateRule::AssignmentNone);
        Enable(numberRadio, false, StateRule::AssignmentNone);
    } else if (!EqualsIgnoringCase(current, off)) {
        noneRadio.checked = offRadio.checked = false;
        numberRadio.checked = true;
        noneRadio.rule = offRadio.rule = numberRadio.rule = StateRule::NumberValue;
        Enable(spin, true, StateRule::NumberValue);
        Enable(field, true, StateRule::NumberValue);
        position = LeadingNumber(current);
    } else {
        noneRadio.checked = numberRadio.checked = false;
        offRadio.checked = true;
        noneRadio.rule = offRadio.rule = numberRadio.rule = StateRule::AssignmentOff;
        Enable(spin, false, StateRule::AssignmentOff);
        Enable(field, false, StateRule::AssignmentOff);
    }
    SetPosition(spin, field, position);
    DisableWhenMissing(setting.name, {&noneRadio, &offRadio, &numberRadio, &spin, &field});
}

// This acts only on a toggle named SETUP.ENERGYCONSERVE. For any other name, including the empty
// name of a missing record, the control is left untouched.
void EnableForEnergyConserve(const FormSource& doc, const model::ToggleSetting& energyConserve,
                             ControlState& control) {
    const std::string name = NameOfKey(energyConserve.keys[0]);
    if (!EqualsIgnoringCase(name, "SETUP.ENERGYCONSERVE"))
        return;
    // The control is disabled whenever the current value is not the first key's value. This
    // function never re-enables it.
    if (!EqualsIgnoringCase(energyConserve.keys[0], name + ":" + doc.Current(name)))
        Enable(control, false, StateRule::EnergyConserve);
}

bool HidesEcoAndQuietMode(const std::string& printerDriver) {
    // A linear search over the twelve names, ignoring letter case.
    for (const char* driver : kNoEcoQuietDrivers) {
        if (EqualsIgnoringCase(printerDriver, driver))
            return true;
    }
    return false;
}

}  // namespace nalo::app::forms
