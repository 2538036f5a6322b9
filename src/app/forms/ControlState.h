// What a form control shows at a moment: the state that the form's load helpers give it from the
// document and that the user's actions change. Front ends copy these states into their widgets.
#pragma once

#include <string>
#include <vector>

#include "app/forms/FormTable.h"

namespace nalo::app::forms {

// The rule that last decided a control's enabled or visible state (or its check mark), so a
// front end or a test can say why a control is as it is.
enum class StateRule {
    Template,             // as the form template creates it; no helper has touched it
    Loaded,               // the load helper's ordinary rule (value shown, control enabled)
    MissingSetting,       // the model has no such setting: disabled (list empty, box unchecked)
    ValueNotOffered,      // the current value matches no offered entry: list disabled, no selection
    UnsupportedValue,     // the current value contains "Unsupported": enabled state left as it was
    DuplexDriver,         // "Arvo Laser Printer 3320": duplex box and binding list disabled
    AdvancedStatusOnLpt,  // settings read over an "LPT" port: advanced-status box disabled
    EnergyConserve,       // Energy Conserve not at its first value: power-saver box disabled
    EcoQuietDriver,       // the setup form hides eco mode and quiet mode for twelve drivers
    SwitchedOff,          // switched number at its off value: box unchecked
    SwitchedOn,           // switched number at a number: box checked, field and spin enabled
    AutoValue,            // buffer at its auto value: auto radio checked, field and spin disabled
    NumberValue,          // buffer or tray assignment at a number: number radio checked
    AssignmentNone,       // tray assignment at its none value: the group's radios disabled
    AssignmentOff,        // tray assignment at its off value: field and spin disabled
    NoneNeverChosen,      // tray renumbering: the none radios are always disabled
    UserAction,           // changed by the user's last click
};

// Text for StateRule (for listings and test messages): "Loaded", "DuplexDriver", ...
const char* StateRuleName(StateRule rule);
// Why a control that this rule disabled or hid cannot be used, as a phrase that follows the
// setting's name ("cannot be changed on this printer model").
const char* UnusableReason(StateRule rule);

// One entry of a drop-down list: the display text and the value key (NAME:value) attached to it.
struct ChoiceEntry {
    std::string text;
    std::string key;
};

struct ControlState {
    int id = 0;
    ControlKind kind = ControlKind::Label;
    bool visible = true;
    bool enabled = true;
    bool checked = false;  // check boxes and radio buttons
    // Drop-down lists: the entries offered, in the model's order, and the selected one (-1 none).
    std::vector<ChoiceEntry> entries;
    int selected = -1;
    // Text and number fields: the text shown, and the most characters the user may type (0: no
    // limit).
    std::string text;
    int maxLength = 0;
    // Spin controls: the arrows' range and the position (the number the field shows).
    int rangeMin = 0;
    int rangeMax = 0;
    int position = 0;
    StateRule rule = StateRule::Template;
};

// The state of a control as the template creates it, before any load.
ControlState InitialState(const FormControl& control);

}  // namespace nalo::app::forms
