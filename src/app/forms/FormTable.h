// The thirteen category forms as data: each form's template, header and caption, the settings it
// binds (one binding per record, with the controls that show it) and every control with its kind,
// caption, group, help text, limits and place on the dialog-unit grid. Both front ends read this
// one table: the desktop forms draw any form from it, naloctl lists and checks settings through it.
#pragma once

#include <string>
#include <vector>

namespace nalo::app::forms {

// What a control of a form is.
enum class ControlKind {
    Header,        // the one-line rich-text strip with the category path
    Label,         // static text naming the control beside it
    GroupBox,      // titled frame around a group of rows
    DropDownList,  // drop-down list (entries from the model, filtered by the printer's choices)
    CheckBox,      // text on the left of the box
    RadioButton,   // titled or untitled
    TextField,     // free text (custom paper names)
    NumberField,   // number shown in an edit field, bound to a spin control
    Spin,          // up-down control attached on the right of its number field
    UnitLabel,     // static text after a number field ("K")
};

// How one record is shown and edited; each kind has its load helper and its notice sequences.
enum class BindingKind {
    List,            // ListSetting: FillChoiceBox; selection: MarkChanged, StoreChoice
    Toggle,          // ToggleSetting: ShowToggle; click: MarkChanged, StoreToggle
    Text,            // TextSetting: ShowText; change: MarkChanged, StoreText
    Number,          // RangeSetting: ShowNumber; change: MarkChanged, StoreNumber
    SwitchedNumber,  // RangeValueSetting: ShowSwitchedNumber; box or field: StoreSwitchedNumber
    AutoNumber,      // RangeChoiceSetting with an auto value (buffers): ShowAutoNumber
    Assignment,      // RangeChoiceSetting with none and off values (trays): ShowAssignment
};

// A rectangle in dialog units of the forms' font.
struct DialogRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// One control of a form template.
struct FormControl {
    int id = 0;
    ControlKind kind = ControlKind::Label;
    // Whether the control shows a caption of its own (labels, group boxes, titled check boxes and
    // radios): its text is ControlCaption(id). Lists, fields, spins and untitled radios have none.
    bool hasCaption = false;
    int labelId = 0;     // the label naming this list or field, 0 when none
    int groupId = 0;     // the group box around it, 0 when none
    int helpTextId = 0;  // string id of its active-help paragraph, 0 when it shows no tip
    int binding = -1;    // index into FormDefinition::bindings; -1 for the header and free labels
    DialogRect rect;
    // Edit fields: the most characters the template lets the user type (0: no limit of the
    // template's own; a text field takes its record's longest length when loaded).
    int maxLength = 0;
    bool readOnly = false;         // a number field that changes only through its spin control
    bool numberEdit = false;       // CNumberEdit: digits only, right-aligned, no leading 0 typed
    bool createdDisabled = false;  // the template creates it disabled
    int buddyId = 0;               // spin: its number field; number field: its spin control
};

// One record shown by a form, with the ids of the controls that show it (0 where the binding
// kind has no such control).
struct FormBinding {
    BindingKind kind = BindingKind::List;
    const char* section = "";  // the record: the model file's catalogue section ("PaperSrc")
    int labelId = 0;           // label of the row (0 for check boxes and groups)
    int groupId = 0;           // group box the row sits in, 0 when none
    int listId = 0;            // List
    int checkBoxId = 0;        // Toggle, SwitchedNumber (the on/off box)
    int fieldId = 0;           // Text, Number, SwitchedNumber, AutoNumber, Assignment
    int spinId = 0;            // Number, SwitchedNumber, AutoNumber, Assignment
    int autoRadioId = 0;       // AutoNumber
    int noneRadioId = 0;       // Assignment
    int offRadioId = 0;        // Assignment
    int numberRadioId = 0;     // AutoNumber, Assignment
    int unitLabelId = 0;       // AutoNumber ("K")
    // The control that carries the row's value for a front end that shows one line per setting
    // (the list, the check box, the field).
    int MainControlId() const;
};

// One category form.
struct FormDefinition {
    int viewId = 0;              // the tree's view number (ViewId), 1 to 13
    const char* formClass = "";  // "CPaperView"
    int templateId = 0;
    int width = 0;  // dialog units
    int height = 0;
    int headerId = 0;                   // the header strip's control id
    int captionId = 0;                  // string id of the header caption
    std::vector<FormBinding> bindings;  // in the order the form loads them
    std::vector<FormControl> controls;  // header first, then each binding's controls

    const FormControl* FindControl(int controlId) const;
    // The binding whose record is section (case-sensitive), or nullptr.
    const FormBinding* FindBinding(const std::string& section) const;
    // The binding a control belongs to, or nullptr.
    const FormBinding* BindingOf(int controlId) const;
};

// The thirteen forms, in view-number order.
const std::vector<FormDefinition>& FormTable();
// The form of a view number, or nullptr (view numbers outside 1 to 13 show the help pane).
const FormDefinition* FindForm(int viewId);

// Where a record is shown: its form and binding, or both null when no form shows it.
struct BindingPlace {
    const FormDefinition* form = nullptr;
    const FormBinding* binding = nullptr;
};
BindingPlace FindBindingOfSection(const std::string& section);

// The caption a control shows (label, check box, titled radio, group box), or empty.
std::string ControlCaption(const FormControl& control);
// The caption of a binding's row as a line of text: the group's title, " > " and the row's own
// caption ("送紙匣 1 > 紙張尺寸"), trimmed of the padding spaces; the section when none is known.
std::string BindingCaption(const FormBinding& binding);

}  // namespace nalo::app::forms
