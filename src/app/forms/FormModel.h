// One category form over the settings document, without widgets: it holds the state of every
// control as the form shows it, reloads them from the document, and runs the notice sequence of
// each user action (MarkChanged, then the store), so that a front end only draws the states and
// forwards what the user did. Lives as long as the form: made when a category is selected, updated
// whenever the document announces a change.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/forms/ControlState.h"
#include "app/forms/FormSource.h"
#include "app/forms/FormTable.h"

namespace nalo::app {
class CPrinterDoc;
}

namespace nalo::app::forms {

// Every control of form in its template state.
std::vector<ControlState> InitialStates(const FormDefinition& form);

// The form's load over the document without a form object: each binding's helper in table order,
// then the form's model rules (the setup form's driver rule and Energy Conserve rule, the
// renumbering form's never-chosen none radios). states is parallel to form.controls and keeps
// what the helpers leave alone.
void LoadFormStates(const FormDefinition& form, const FormSource& source,
                    std::vector<ControlState>& states);

class FormModel {
  public:
    // The form of view number viewId over doc, with every control in its template state; null
    // for a view number without a form. Call Update before showing it.
    static std::unique_ptr<FormModel> Create(CPrinterDoc& doc, int viewId);
    FormModel(CPrinterDoc& doc, const FormDefinition& form);

    const FormDefinition& Definition() const { return form_; }

    // The form's update: fills every control from the document with its helper, in table order,
    // then applies the form's model rules (LoadFormStates). The fields' own filling counts as
    // their first change notice, so an update never marks the document modified.
    void Update();

    const std::vector<ControlState>& States() const { return states_; }
    // The state of a control of this form, or nullptr.
    const ControlState* State(int controlId) const;

    // User actions; each returns true when it stored a value (and so marked the document
    // modified), false when the control is unknown, disabled, or the action stores nothing.
    //
    // A drop-down list's selection confirmed: entry is an index into the list's entries.
    bool SelectEntry(int listId, int entry);
    // A check box clicked; checked is the box's new state (toggle or switched number).
    bool ClickCheckBox(int checkBoxId, bool checked);
    // A radio button clicked (auto, none, off or number radio of a grouped number).
    bool ClickRadio(int radioId);
    // The user changed a field's text (typing, or a spin step writing its position). A front end
    // forwards only changes the user made: the update's own filling is taken as the one change
    // notice that arms the guard.
    bool ChangeText(int fieldId, const std::string& text);
    // A spin arrow: sets the position (clamped to the range), writes it into the field and runs
    // the field's change sequence.
    bool StepSpin(int spinId, int position);

    // The form source the states were computed from (the document's tables and fields).
    FormSource Source() const;

  private:
    ControlState* MutableState(int controlId);
    // A user action may change only a control that is shown and enabled.
    ControlState* Usable(int controlId);
    bool StoreField(const FormBinding& binding, const std::string& text);
    void SetFieldAndSpinEnabled(const FormBinding& binding, bool enabled);
    void CheckOnly(const FormBinding& binding, int radioId);

    CPrinterDoc& doc_;
    const FormDefinition& form_;
    std::vector<ControlState> states_;  // parallel to form_.controls
};

}  // namespace nalo::app::forms
