// Template states of form controls and the names of the rules that decide them.
#include "app/forms/ControlState.h"

namespace nalo::app::forms {

// The switch covers all seventeen enumerators, each returning its own spelling, so "?" is reached
// only by a value outside the enum, such as a cast integer.
const char* StateRuleName(StateRule rule) {
    switch (rule) {
        case StateRule::Template:
            return "Template";
        case StateRule::Loaded:
            return "Loaded";
        case StateRule::MissingSetting:
            return "MissingSetting";
        case StateRule::ValueNotOffered:
            return "ValueNotOffered";
        case StateRule::UnsupportedValue:
            return "UnsupportedValue";
        case StateRule::DuplexDriver:
            return "DuplexDriver";
        case StateRule::AdvancedStatusOnLpt:
            return "AdvancedStatusOnLpt";
        case StateRule::EnergyConserve:
            return "EnergyConserve";
        case StateRule::EcoQuietDriver:
            return "EcoQuietDriver";
        case StateRule::SwitchedOff:
            return "SwitchedOff";
        case StateRule::SwitchedOn:
            return "SwitchedOn";
        case StateRule::AutoValue:
            return "AutoValue";
        case StateRule::NumberValue:
            return "NumberValue";
        case StateRule::AssignmentNone:
            return "AssignmentNone";
        case StateRule::AssignmentOff:
            return "AssignmentOff";
        case StateRule::NoneNeverChosen:
            return "NoneNeverChosen";
        case StateRule::UserAction:
            return "UserAction";
    }
    return "?";
}

// Eight rules have a phrase of their own. Every other rule falls to the generic phrase, including
// Loaded, UserAction and the ordinary off, auto and assignment-off states.
const char* UnusableReason(StateRule rule) {
    switch (rule) {
        case StateRule::MissingSetting:
            return "is not a setting of this printer model";
        case StateRule::ValueNotOffered:
            return "cannot be changed: its current value is not among the values offered";
        case StateRule::DuplexDriver:
            return "cannot be changed on this printer model";
        case StateRule::EcoQuietDriver:
            return "is not offered for this printer model";
        case StateRule::AdvancedStatusOnLpt:
            return "cannot be changed while the settings come from a printer on a parallel port";
        case StateRule::EnergyConserve:
            return "cannot be switched while Energy Conserve is not at its first value";
        case StateRule::AssignmentNone:
            return "cannot be changed while it is at its none value";
        case StateRule::NoneNeverChosen:
            return "can be shown at its none value, never set to it";
        default:
            return "cannot be changed now";
    }
}

// Only id, kind, enabled and maxLength come from the template. Visible stays true and the rule
// stays Template. A control created disabled therefore starts with enabled false, and the helpers
// that leave the enabled state alone keep it that way (ShowToggle, a switched number at its off
// value).
ControlState InitialState(const FormControl& control) {
    ControlState state;
    state.id = control.id;
    state.kind = control.kind;
    state.enabled = !control.createdDisabled;
    state.maxLength = control.maxLength;
    return state;
}

}  // namespace nalo::app::forms
