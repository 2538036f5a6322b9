// Template states of form controls and the names of the rules that decide them.
#include "app/forms/ControlState.h"

namespace nalo::app::forms {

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

ControlState InitialState(const FormControl& control) {
    ControlState state;
    state.id = control.id;
    state.kind = control.kind;
    state.enabled = !control.createdDisabled;
    state.maxLength = control.maxLength;
    return state;
}

}  // namespace nalo::app::forms
