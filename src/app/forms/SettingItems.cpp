// Setting items as text, checked through the forms' own states.
#include "app/forms/SettingItems.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "app/PrinterDoc.h"
#include "app/forms/FormHelpers.h"
#include "app/forms/FormModel.h"

namespace nalo::app::forms {

namespace {

constexpr const char* kTonerDarkness = "QUALITY.TONERDARKNESS";

// A whole decimal number (an optional "-", then digits only) that fits a long.
bool ParseNumber(const std::string& text, long& out) {
    // Skips one leading minus only, so "" and "-" fail the size test, and "+5", " 5" and "5.0"
    // fail the digit test.
    const size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    if (text.size() == start || text.find_first_not_of("0123456789", start) != std::string::npos)
        return false;
    // strtol sets errno only on failure, so it is cleared first; a digit string too long for a
    // long leaves ERANGE and is rejected rather than clamped.
    errno = 0;
    out = std::strtol(text.c_str(), nullptr, 10);
    return errno == 0;
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "紙張" is six bytes but counts
// as 2.
size_t CharacterCount(const std::string& text) {
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Rejects C0 controls and DEL only; bytes from 0x80 up pass, so multibyte UTF-8 text is accepted.
bool HasControlCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

// Joins the values with ", " and gives "(none)" when there is nothing to list, so the message
// never ends in an empty list.
std::string JoinValues(const std::vector<std::string>& values) {
    std::string out;
    for (const auto& v : values)
        out += (out.empty() ? "" : ", ") + v;
    return out.empty() ? std::string("(none)") : out;
}

std::string BlockedReason(const ControlState& state) {
    return UnusableReason(state.rule);
}

// A null state means the binding has no such control, which counts as unusable in either scope.
bool Usable(const ControlState* state, CheckScope scope) {
    if (state == nullptr)
        return false;
    // The model file alone: every value of the record can be written, even one a form only shows
    // (a printer's tray assignment at its none value is saved as it stands).
    if (scope == CheckScope::ModelOnly)
        return state->rule != StateRule::MissingSetting;
    return state->visible && state->enabled;
}

// The states of one record's controls: the form's, loaded over the document, or for a record no
// form shows, a lone control of its kind filled by the same helper.
class RecordControls {
  public:
    // On a form, states_ is filled by the same two calls the form uses, so visibility, enabling
    // and list entries match what the user would see for the current document.
    RecordControls(const FormSource& source, const std::string& section) {
        const BindingPlace place = FindBindingOfSection(section);
        if (place.form != nullptr) {
            form_ = place.form;
            binding_ = *place.binding;
            states_ = InitialStates(*form_);
            LoadFormStates(*form_, source, states_);
            return;
        }
        // Lone controls: the list or box has id 1.
        const model::SettingDefinitions& defs = *source.definitions;
        ControlState lone;
        lone.id = 1;
        if (const auto* list = defs.List(section)) {
            binding_.kind = BindingKind::List;
            binding_.listId = 1;
            FillChoiceBox(source, *list, lone);
        } else if (const auto* toggle = defs.Toggle(section)) {
            binding_.kind = BindingKind::Toggle;
            binding_.checkBoxId = 1;
            ShowToggle(source, *toggle, lone);
        } else {
            // Any other kind gets a lone state that no helper fills; the text and number checks
            // skip control states when the record is not on a form.
            binding_.kind = BindingKind::Text;  // numbers and texts: checked by their record
            binding_.fieldId = 1;
        }
        states_.push_back(lone);
    }

    const FormBinding& Binding() const { return binding_; }
    bool OnForm() const { return form_ != nullptr; }

    // Id 0 marks a control the binding kind lacks and yields nullptr. On a form, states_[i] is
    // taken to belong to controls[i], so states_ must hold one entry per control in the form's
    // order.
    const ControlState* State(int id) const {
        if (id == 0)
            return nullptr;
        if (form_ == nullptr)
            return id == 1 ? &states_[0] : nullptr;
        for (size_t i = 0; i < form_->controls.size(); ++i) {
            if (form_->controls[i].id == id)
                return &states_[i];
        }
        return nullptr;
    }
    // Lone records have no template control, so the digit limits below are skipped for them.
    const FormControl* Control(int id) const {
        return form_ != nullptr ? form_->FindControl(id) : nullptr;
    }

  private:
    const FormDefinition* form_ = nullptr;
    FormBinding binding_;
    std::vector<ControlState> states_;
};

// The canonical text comes from to_string, so "007" is stored as "7" and "-0" as "0". orFixed
// extends the message, for example "expects a number from 0 to 255 or OFF".
bool NumberInRange(const std::string& value, long lo, long hi, std::string& canonical,
                   std::string& error, const std::string& orFixed = std::string()) {
    long n = 0;
    if (!ParseNumber(value, n) || n < lo || n > hi) {
        error = "expects a number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                (orFixed.empty() ? std::string() : " or " + orFixed);
        return false;
    }
    canonical = std::to_string(n);
    return true;
}

// ModelOnly offers every key of the model's list; Document offers only the entries loaded into the
// box, which are filtered by the printer's choices. A match ignores case but stores the model's
// spelling, so "a4" is stored as "A4".
bool CheckList(const RecordControls& rc, const model::ListSetting& list, CheckScope scope,
               const std::string& value, CheckedItem& out, std::string& error) {
    const ControlState* box = rc.State(rc.Binding().listId);
    if (!Usable(box, scope)) {
        error = box != nullptr ? BlockedReason(*box) : "cannot be changed";
        return false;
    }
    std::vector<std::string> offered;
    if (scope == CheckScope::ModelOnly) {
        for (size_t i = 0; i < list.Count(); ++i)
            offered.push_back(ValueOfKey(list.Key(i)));
    } else {
        for (const ChoiceEntry& e : box->entries)
            offered.push_back(ValueOfKey(e.key));
    }
    for (const std::string& entry : offered) {
        if (EqualsIgnoringCase(entry, value)) {
            out.valueText = entry;
            return true;
        }
    }
    error = "expects one of: " + JoinValues(offered);
    return false;
}

// The message reads keys[0] and keys[1], so a toggle record must hold at least two keys.
bool CheckToggle(const RecordControls& rc, const model::ToggleSetting& toggle, CheckScope scope,
                 const std::string& value, CheckedItem& out, std::string& error) {
    const ControlState* box = rc.State(rc.Binding().checkBoxId);
    if (!Usable(box, scope)) {
        error = box != nullptr ? BlockedReason(*box) : "cannot be changed";
        return false;
    }
    for (const std::string& key : toggle.keys) {
        if (EqualsIgnoringCase(ValueOfKey(key), value)) {
            out.valueText = ValueOfKey(key);
            return true;
        }
    }
    error = "expects one of: " + ValueOfKey(toggle.keys[0]) + ", " + ValueOfKey(toggle.keys[1]);
    return false;
}

bool CheckText(const RecordControls& rc, const model::TextSetting& text, CheckScope scope,
               const std::string& value, CheckedItem& out, std::string& error) {
    if (rc.OnForm() && !Usable(rc.State(rc.Binding().fieldId), scope)) {
        error = BlockedReason(*rc.State(rc.Binding().fieldId));
        return false;
    }
    if (HasControlCharacter(value)) {
        error = "cannot hold control characters";
        return false;
    }
    // A negative maxLength is clamped to 0, which rejects every non-empty text. The limit counts
    // characters, not bytes.
    const int limit = std::max(text.maxLength, 0);
    if (CharacterCount(value) > static_cast<size_t>(limit)) {
        error = "takes at most " + std::to_string(limit) + " characters";
        return false;
    }
    out.valueText = value;
    return true;
}

bool CheckNumber(const RecordControls& rc, const model::RangeSetting& range, CheckScope scope,
                 const std::string& value, CheckedItem& out, std::string& error) {
    const FormBinding& b = rc.Binding();
    // The item is refused only when both the field and its spin are unusable, since a read-only
    // field still changes through its spin.
    if (rc.OnForm() && !Usable(rc.State(b.fieldId), scope) && !Usable(rc.State(b.spinId), scope)) {
        error = BlockedReason(*rc.State(b.fieldId));
        return false;
    }
    long lo = range.minVal;
    long hi = range.maxVal;
    // The toner field shows the printer's value plus one and stores the shown number minus one,
    // so the values it can store lie one below its spin range.
    if (range.name == kTonerDarkness) {
        // For example, a spin range of 1 to 9 lets this record store 0 to 8.
        --lo;
        --hi;
    }
    if (!NumberInRange(value, lo, hi, out.valueText, error))
        return false;
    // A typed field holds only as many digits as its template allows.
    const FormControl* field = rc.Control(b.fieldId);
    // The limit counts the canonical text including any "-": with maxLength 3, "1000" fails even
    // when the range allows it. Read-only fields are typed only through the spin, so they are
    // exempt.
    if (field != nullptr && !field->readOnly && field->maxLength > 0 &&
        out.valueText.size() > static_cast<size_t>(field->maxLength)) {
        error = "takes at most " + std::to_string(field->maxLength) + " digits";
        return false;
    }
    return true;
}

// Grouped and switched numbers: a fixed value chosen by a box or radio, or a number in the
// field. fixedControls[i] is the control that chooses fixed[i].
bool CheckFixedOrNumber(const RecordControls& rc, CheckScope scope, const std::string& value,
                        const std::vector<std::string>& fixed,
                        const std::vector<int>& fixedControls, int numberControl, int minVal,
                        int maxVal, CheckedItem& out, std::string& error) {
    const FormBinding& b = rc.Binding();
    const bool onForm = rc.OnForm();
    // Fixed values are tried before numbers. Empty entries, left by padding, never match.
    for (size_t i = 0; i < fixed.size(); ++i) {
        if (fixed[i].empty() || !EqualsIgnoringCase(value, fixed[i]))
            continue;
        const ControlState* chooser = rc.State(fixedControls[i]);
        if (onForm && !Usable(chooser, scope)) {
            error = chooser != nullptr && chooser->rule == StateRule::NoneNeverChosen
                        ? "cannot be set to " + fixed[i] + " (it can be shown, never chosen)"
                        : "cannot be set to " + fixed[i] + " now";
            // The AssignmentNone and EnergyConserve rules replace the general message set just
            // above.
            if (chooser != nullptr && chooser->rule == StateRule::AssignmentNone)
                error = "cannot be changed while it is " + fixed.front();
            else if (chooser != nullptr && chooser->rule == StateRule::EnergyConserve)
                error = BlockedReason(*chooser);
            return false;
        }
        out.valueText = fixed[i];
        return true;
    }
    std::string alternatives;
    // The message offers only the fixed values that could be chosen now; for a lone record it
    // offers every non-empty one.
    for (size_t i = 0; i < fixed.size(); ++i) {
        const ControlState* chooser = rc.State(fixedControls[i]);
        if (!fixed[i].empty() && (!onForm || Usable(chooser, scope)))
            alternatives += (alternatives.empty() ? "" : " or ") + fixed[i];
    }
    if (!NumberInRange(value, minVal, maxVal, out.valueText, error, alternatives))
        return false;
    // For a switched number, numberControl is the on/off box itself, so the number is refused only
    // when both the box and the field are unusable.
    if (onForm && !Usable(rc.State(numberControl), scope) && !Usable(rc.State(b.fieldId), scope)) {
        const ControlState* chooser = rc.State(numberControl);
        error = chooser != nullptr && chooser->rule == StateRule::AssignmentNone
                    ? "cannot be changed while it is " + fixed.front()
                    : "cannot be set to a number now";
        if (chooser != nullptr && chooser->rule == StateRule::EnergyConserve)
            error = BlockedReason(*chooser);
        return false;
    }
    const FormControl* field = rc.Control(b.fieldId);
    if (field != nullptr && !field->readOnly && field->maxLength > 0 &&
        out.valueText.size() > static_cast<size_t>(field->maxLength)) {
        error = "takes at most " + std::to_string(field->maxLength) + " digits";
        return false;
    }
    return true;
}

}  // namespace

// The split is at whichever separator comes first, so "A:B=C" gives name "A" and value "B=C". An
// empty value ("NAME=") is accepted, and the name is not trimmed.
bool ParseSettingItem(const std::string& text, SettingItem& item, std::string& error) {
    const size_t sep = text.find_first_of("=:");
    if (sep == std::string::npos) {
        error = "'" + text + "' is not NAME=VALUE";
        return false;
    }
    if (sep == 0) {
        error = "'" + text + "' has no setting name";
        return false;
    }
    item.name = text.substr(0, sep);
    item.value = text.substr(sep + 1);
    return true;
}

// Walks the catalogue in order and returns the first section whose model name matches while
// ignoring case. Sections without a model name are skipped.
std::string SectionOfName(const model::SettingDefinitions& defs, const std::string& npaName) {
    for (const auto& entry : model::SettingCatalogue()) {
        const std::string name = defs.NpaName(entry.section);
        if (!name.empty() && EqualsIgnoringCase(name, npaName))
            return entry.section;
    }
    return std::string();
}

bool CheckSettingItem(const FormSource& source, CheckScope scope, const SettingItem& item,
                      CheckedItem& out, std::string& error) {
    const model::SettingDefinitions& defs = *source.definitions;
    const std::string section = SectionOfName(defs, item.name);
    if (section.empty()) {
        error = "is not a setting of this printer model";
        return false;
    }
    // section and npaName are filled before the value is checked, so they are set even when the
    // check fails.
    out.section = section;
    out.npaName = defs.NpaName(section);
    const RecordControls rc(source, section);
    const FormBinding& b = rc.Binding();
    const std::string& value = item.value;
    // Kinds are tried in this order; the first definition found for the section decides which
    // check runs.
    if (const auto* list = defs.List(section))
        return CheckList(rc, *list, scope, value, out, error);
    if (const auto* toggle = defs.Toggle(section))
        return CheckToggle(rc, *toggle, scope, value, out, error);
    if (const auto* text = defs.Text(section))
        return CheckText(rc, *text, scope, value, out, error);
    if (const auto* range = defs.Range(section))
        return CheckNumber(rc, *range, scope, value, out, error);
    if (const auto* switched = defs.RangeValue(section)) {
        return CheckFixedOrNumber(rc, scope, value, {switched->value}, {b.checkBoxId}, b.checkBoxId,
                                  switched->minVal, switched->maxVal, out, error);
    }
    if (const auto* choice = defs.RangeChoice(section)) {
        // With two or more choices the record is a tray assignment, where choices[0] and
        // choices[1] are chosen by the none and off radios. Otherwise it is treated as a buffer
        // whose one fixed value is chosen by the auto radio.
        std::vector<std::string> fixed = choice->choices;
        std::vector<int> choosers;
        if (fixed.size() >= 2) {
            // A tray assignment's none value is shown by the form but can never be chosen there.
            choosers = {b.noneRadioId, b.offRadioId};
        } else {
            choosers = {b.autoRadioId};
        }
        // Extra choices are dropped and a missing one is padded with empty text: {"AUTO"} stays
        // {"AUTO"}, three choices keep only the first two, and none gives {""}, which matches no
        // value.
        fixed.resize(choosers.size());
        return CheckFixedOrNumber(rc, scope, value, fixed, choosers, b.numberRadioId,
                                  choice->minVal, choice->maxVal, out, error);
    }
    error = "is not a setting of this printer model";
    return false;
}

void StoreCheckedItem(CPrinterDoc& doc, const CheckedItem& item) {
    // Same order as a form's notice sequence: the document is marked changed, then the value is
    // stored. Nothing is checked again here, so item must come from a successful CheckSettingItem.
    doc.MarkChanged();
    doc.StoreValue(item.npaName, item.valueText);
}

}  // namespace nalo::app::forms
