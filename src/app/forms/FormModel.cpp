// A category form's control states over the document, and the notice sequences of user actions.
#include "app/forms/FormModel.h"

#include <algorithm>

#include "app/PrinterDoc.h"
#include "app/forms/FormHelpers.h"
#include "app/forms/FormStore.h"

namespace nalo::app::forms {

namespace {

constexpr int kSetupView = 6;
constexpr int kRenumberView = 8;
// The setup form's eco-mode and quiet-mode rows (labels and lists) and its power-saver box.
constexpr int kEcoQuietControls[] = {1253, 1255, 1273, 1271};
constexpr int kPowerSaverBox = 1265;
constexpr const char* kEnergyConserveSection = "EnergyConserve";

// Records a model file lacks load as these (no NPA name: their controls are disabled).
const model::ListSetting kNoList;
const model::ToggleSetting kNoToggle;
const model::TextSetting kNoText{"", 0};
const model::RangeSetting kNoRange;
const model::RangeValueSetting kNoRangeValue;
const model::RangeChoiceSetting kNoRangeChoice;

// Returns a reference to either the record or a file-scope fallback, so the reference outlives the
// call.
template <typename T>
const T& Or(const T* record, const T& fallback) {
    return record != nullptr ? *record : fallback;
}

// Finds a state by the position of its id in form.controls, so states must be as long as
// form.controls and in the same order. Any id the form lacks, including 0 for a missing radio,
// maps to spare_: writes to it are discarded when the table ends.
class StateTable {
  public:
    StateTable(const FormDefinition& form, std::vector<ControlState>& states)
        : form_(form), states_(states) {}
    // The state of a control of the form; a table entry always exists for ids the table names.
    ControlState& operator[](int controlId) {
        for (size_t i = 0; i < form_.controls.size(); ++i) {
            if (form_.controls[i].id == controlId)
                return states_[i];
        }
        return spare_;  // id 0 of a binding without that control
    }

  private:
    const FormDefinition& form_;
    std::vector<ControlState>& states_;
    ControlState spare_;
};

void LoadBinding(const FormBinding& b, const FormSource& source, StateTable& s) {
    // source.definitions is dereferenced without a check, and each binding kind looks up its own
    // record type by section.
    const model::SettingDefinitions& defs = *source.definitions;
    switch (b.kind) {
        case BindingKind::List:
            FillChoiceBox(source, Or(defs.List(b.section), kNoList), s[b.listId]);
            break;
        case BindingKind::Toggle:
            ShowToggle(source, Or(defs.Toggle(b.section), kNoToggle), s[b.checkBoxId]);
            break;
        case BindingKind::Text:
            ShowText(source, Or(defs.Text(b.section), kNoText), s[b.fieldId]);
            break;
        case BindingKind::Number:
            ShowNumber(source, Or(defs.Range(b.section), kNoRange), s[b.spinId], s[b.fieldId]);
            break;
        case BindingKind::SwitchedNumber:
            ShowSwitchedNumber(source, Or(defs.RangeValue(b.section), kNoRangeValue), s[b.spinId],
                               s[b.fieldId], s[b.checkBoxId]);
            break;
        case BindingKind::AutoNumber:
            ShowAutoNumber(source, Or(defs.RangeChoice(b.section), kNoRangeChoice), s[b.spinId],
                           s[b.fieldId], s[b.autoRadioId], s[b.numberRadioId]);
            break;
        case BindingKind::Assignment:
            ShowAssignment(source, Or(defs.RangeChoice(b.section), kNoRangeChoice), s[b.spinId],
                           s[b.fieldId], s[b.noneRadioId], s[b.offRadioId], s[b.numberRadioId]);
            break;
    }
}

}  // namespace

// One state per template control, in template order: the order StateTable relies on.
std::vector<ControlState> InitialStates(const FormDefinition& form) {
    std::vector<ControlState> states;
    states.reserve(form.controls.size());
    for (const FormControl& c : form.controls)
        states.push_back(InitialState(c));
    return states;
}

void LoadFormStates(const FormDefinition& form, const FormSource& source,
                    std::vector<ControlState>& states) {
    // States are rebuilt only when their count is wrong. Otherwise a reload works on the previous
    // states, whose untouched fields keep their values.
    if (states.size() != form.controls.size())
        states = InitialStates(form);
    StateTable s(form, states);
    for (const FormBinding& b : form.bindings)
        LoadBinding(b, source, s);
    // The setup rules run after every binding is loaded, so they override what the helpers set.
    if (form.viewId == kSetupView) {
        // Hidden rows are still filled, but stay hidden and unusable for the life of the form.
        if (HidesEcoAndQuietMode(source.printerDriver)) {
            for (int id : kEcoQuietControls) {
                // These rows are hidden again on every load, so a reload cannot show them.
                s[id].visible = false;
                s[id].enabled = false;
                s[id].rule = StateRule::EcoQuietDriver;
            }
        }
        EnableForEnergyConserve(source,
                                Or(source.definitions->Toggle(kEnergyConserveSection), kNoToggle),
                                s[kPowerSaverBox]);
    }
    if (form.viewId == kRenumberView) {
        // The none value can be shown but never chosen.
        for (const FormBinding& b : form.bindings) {
            s[b.noneRadioId].enabled = false;
            s[b.noneRadioId].rule = StateRule::NoneNeverChosen;
        }
    }
}

// Returns null for a view without a form definition. The states are as the template creates them
// until Update is called.
std::unique_ptr<FormModel> FormModel::Create(CPrinterDoc& doc, int viewId) {
    const FormDefinition* form = FindForm(viewId);
    if (form == nullptr)
        return nullptr;
    return std::make_unique<FormModel>(doc, *form);
}

FormModel::FormModel(CPrinterDoc& doc, const FormDefinition& form)
    : doc_(doc), form_(form), states_(InitialStates(form)) {}

// The FormSource is built anew on each call, so every Update reads the document's current values.
FormSource FormModel::Source() const {
    return FormSource::Of(doc_);
}

void FormModel::Update() {
    LoadFormStates(form_, Source(), states_);
}

// A linear search for the first state with this id, returning null when there is none.
const ControlState* FormModel::State(int controlId) const {
    for (const ControlState& s : states_) {
        if (s.id == controlId)
            return &s;
    }
    return nullptr;
}

ControlState* FormModel::MutableState(int controlId) {
    // states_ belongs to this non-const object, so writing through the cast pointer is allowed.
    return const_cast<ControlState*>(State(controlId));
}

// User actions go through this check, so id 0 and any control that is disabled or hidden ignore
// clicks and typing.
ControlState* FormModel::Usable(int controlId) {
    ControlState* s = controlId != 0 ? MutableState(controlId) : nullptr;
    return s != nullptr && s->enabled && s->visible ? s : nullptr;
}

// Field or spin ids missing from the form are skipped.
void FormModel::SetFieldAndSpinEnabled(const FormBinding& b, bool enabled) {
    for (int id : {b.fieldId, b.spinId}) {
        if (ControlState* s = MutableState(id)) {
            s->enabled = enabled;
            s->rule = StateRule::UserAction;
        }
    }
}

// Unchecks the group's other radios and checks radioId. Radio ids of 0 are skipped.
void FormModel::CheckOnly(const FormBinding& b, int radioId) {
    for (int id : {b.autoRadioId, b.noneRadioId, b.offRadioId, b.numberRadioId}) {
        if (ControlState* s = id != 0 ? MutableState(id) : nullptr)
            s->checked = id == radioId;
    }
}

bool FormModel::SelectEntry(int listId, int entry) {
    ControlState* list = Usable(listId);
    if (list == nullptr || list->kind != ControlKind::DropDownList || entry < 0 ||
        entry >= static_cast<int>(list->entries.size())) {
        return false;
    }
    list->selected = entry;
    // The document is marked changed before the store, so it stays marked even when StoreChoice
    // returns false.
    doc_.MarkChanged();
    return StoreChoice(doc_, *list);
}

bool FormModel::ClickCheckBox(int checkBoxId, bool checked) {
    ControlState* box = Usable(checkBoxId);
    const FormBinding* b = form_.BindingOf(checkBoxId);
    if (box == nullptr || b == nullptr || box->kind != ControlKind::CheckBox)
        return false;
    const model::SettingDefinitions& defs = doc_.definitions;
    box->checked = checked;
    box->rule = StateRule::UserAction;
    // For a binding that is neither a toggle nor a switched number, the box's state changes but
    // nothing is stored, and the call returns false.
    if (b->kind == BindingKind::Toggle) {
        doc_.MarkChanged();
        return StoreToggle(doc_, checked, Or(defs.Toggle(b->section), kNoToggle));
    }
    if (b->kind == BindingKind::SwitchedNumber) {
        doc_.MarkChanged();
        SetFieldAndSpinEnabled(*b, checked);
        // The field's current text is stored together with the box's new state, and an absent
        // field stores "".
        const ControlState* field = State(b->fieldId);
        return StoreSwitchedNumber(doc_, checked, field ? field->text : std::string(),
                                   Or(defs.RangeValue(b->section), kNoRangeValue));
    }
    return false;
}

bool FormModel::ClickRadio(int radioId) {
    ControlState* radio = Usable(radioId);
    const FormBinding* b = form_.BindingOf(radioId);
    if (radio == nullptr || b == nullptr || radio->kind != ControlKind::RadioButton)
        return false;
    const model::RangeChoiceSetting& setting =
        Or(doc_.definitions.RangeChoice(b->section), kNoRangeChoice);
    // The field text is read before any state changes.
    const ControlState* field = State(b->fieldId);
    const std::string fieldText = field ? field->text : std::string();
    doc_.MarkChanged();
    CheckOnly(*b, radioId);
    radio->rule = StateRule::UserAction;
    // Choosing the number radio enables the field and spin and stores the number as the field
    // shows it.
    if (radioId == b->numberRadioId) {
        SetFieldAndSpinEnabled(*b, true);
        return StoreChoiceOrText(doc_, GroupChoice::Number, fieldText, setting);
    }
    // Any other radio disables the field and spin only if the field was enabled. A radio that is
    // neither none nor off counts as Auto.
    if (field != nullptr && field->enabled)
        SetFieldAndSpinEnabled(*b, false);
    GroupChoice choice = GroupChoice::Auto;
    if (radioId == b->noneRadioId)
        choice = GroupChoice::None;
    else if (radioId == b->offRadioId)
        choice = GroupChoice::Off;
    return StoreChoiceOrText(doc_, choice, fieldText, setting);
}

// List and toggle bindings store nothing here. Every other kind marks the document changed before
// it stores.
bool FormModel::StoreField(const FormBinding& b, const std::string& text) {
    const model::SettingDefinitions& defs = doc_.definitions;
    switch (b.kind) {
        case BindingKind::Text:
            doc_.MarkChanged();
            return StoreText(doc_, text, Or(defs.Text(b.section), kNoText).name);
        case BindingKind::Number:
            doc_.MarkChanged();
            return StoreNumber(doc_, text, Or(defs.Range(b.section), kNoRange));
        case BindingKind::SwitchedNumber: {
            const ControlState* box = State(b.checkBoxId);
            doc_.MarkChanged();
            // A missing check box counts as unchecked.
            return StoreSwitchedNumber(doc_, box != nullptr && box->checked, text,
                                       Or(defs.RangeValue(b.section), kNoRangeValue));
        }
        case BindingKind::AutoNumber:
        case BindingKind::Assignment:
            doc_.MarkChanged();
            return StoreChoiceOrText(doc_, GroupChoice::Number, text,
                                     Or(defs.RangeChoice(b.section), kNoRangeChoice));
        case BindingKind::List:
        case BindingKind::Toggle:
            break;
    }
    return false;
}

namespace {
// What a field lets the user type: at most its length (in characters), digits only in a number
// field, and no control characters anywhere.
bool FieldAccepts(const FormControl& control, const ControlState& state, const std::string& text) {
    // A number field accepts only digits, so a minus sign is refused. Length counts characters
    // rather than bytes: "é" (0xC3 0xA9) adds one, because only the lead byte is counted. A
    // maxLength of 0 or less means no limit.
    size_t characters = 0;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F)
            return false;
        if (control.kind == ControlKind::NumberField && (c < '0' || c > '9'))
            return false;
        if ((c & 0xC0) != 0x80)
            ++characters;  // UTF-8 continuation bytes do not start a character
    }
    return state.maxLength <= 0 || characters <= static_cast<size_t>(state.maxLength);
}
}  // namespace

bool FormModel::ChangeText(int fieldId, const std::string& text) {
    ControlState* field = Usable(fieldId);
    const FormControl* control = form_.FindControl(fieldId);
    const FormBinding* b = form_.BindingOf(fieldId);
    if (field == nullptr || control == nullptr || b == nullptr || control->readOnly ||
        (field->kind != ControlKind::TextField && field->kind != ControlKind::NumberField) ||
        !FieldAccepts(*control, *field, text)) {
        return false;
    }
    // Unchanged text stores nothing and does not mark the document changed.
    if (field->text == text)
        return false;  // no change, no notice
    field->text = text;
    // The spin's position follows the typed number, clamped to its range in either order. Example:
    // range 1..99 and "250" give position 99, while the field keeps and stores "250".
    if (ControlState* spin = b->spinId != 0 ? MutableState(b->spinId) : nullptr) {
        // The spin's arrows continue from the typed number, within their range.
        spin->position = std::clamp(LeadingNumber(text), std::min(spin->rangeMin, spin->rangeMax),
                                    std::max(spin->rangeMin, spin->rangeMax));
    }
    return StoreField(*b, text);
}

bool FormModel::StepSpin(int spinId, int position) {
    ControlState* spin = Usable(spinId);
    const FormBinding* b = form_.BindingOf(spinId);
    ControlState* field = b != nullptr ? MutableState(b->fieldId) : nullptr;
    if (spin == nullptr || spin->kind != ControlKind::Spin || field == nullptr)
        return false;
    // min and max allow an inverted range. Example: range 0..10 and position 12 give 10, and if
    // the field already reads "10", nothing is stored.
    position = std::clamp(position, std::min(spin->rangeMin, spin->rangeMax),
                          std::max(spin->rangeMin, spin->rangeMax));
    const std::string text = std::to_string(position);
    spin->position = position;
    if (field->text == text)
        return false;  // at a limit: the field does not change, so nothing is stored
    // The field shows the clamped number, and StoreField stores that same text.
    field->text = text;
    return StoreField(*b, text);
}

}  // namespace nalo::app::forms
