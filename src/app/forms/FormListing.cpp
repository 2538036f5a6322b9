// Listing the document's values through the forms' control states.
#include "app/forms/FormListing.h"

#include "app/CategorySettings.h"
#include "app/PrinterDoc.h"
#include "app/forms/FormModel.h"

namespace nalo::app::forms {

namespace {

// The state that says whether the row can be changed: the list or box, else the number radio or
// field of a group.
const ControlState* DecidingState(const FormModel& form, const FormBinding& b) {
    // Auto-number groups are judged by the auto radio and assignment groups by the off radio,
    // which the none value disables. This returns null when the id is not a control of the form.
    switch (b.kind) {
        case BindingKind::AutoNumber:
            return form.State(b.autoRadioId);
        case BindingKind::Assignment:
            return form.State(b.offRadioId);
        default:
            return form.State(b.MainControlId());
    }
}

}  // namespace

std::vector<std::string> ListFormSettings(CPrinterDoc& doc, bool allowParallel, bool allowUsb) {
    std::vector<std::string> lines;
    std::string parent;
    for (const CategoryNode& node : ReadCategoryTree(doc.modelFile, allowParallel, allowUsb)) {
        if (node.depth == 1)
            parent = node.caption;
        lines.push_back("[" + (node.depth == 1 ? node.caption : parent + " > " + node.caption) +
                        "]");
        // A category without a form definition still gets its heading, but no rows.
        auto form = FormModel::Create(doc, node.viewId);
        if (!form)
            continue;
        // Every control state is loaded from the document before any row is read.
        form->Update();
        for (const FormBinding& b : form->Definition().bindings) {
            // As in ListSettingsByCategory, a binding whose record the model lacks is skipped.
            const std::string name = doc.definitions.NpaName(b.section);
            if (name.empty())
                continue;
            const auto it = doc.currentValues.find(name);
            const std::string value = it == doc.currentValues.end() ? std::string() : it->second;
            std::string line = "  " + BindingCaption(b) + "\t" + name + "=" + value;
            if (b.kind == BindingKind::List) {
                // The binding's list id is taken to be a control of the form, since the pointer is
                // dereferenced without a check.
                const ControlState& list = *form->State(b.listId);
                // The display text is the form's selection, so a value that is not offered or was
                // filtered out adds no text.
                if (list.selected >= 0)
                    line += "\t" + list.entries[static_cast<size_t>(list.selected)].text;
            }
            const ControlState* deciding = DecidingState(*form, b);
            // Disabled controls whose rule is the ordinary off, auto or assignment-off state only
            // show the current value, so they get no reason appended.
            if (deciding != nullptr && (!deciding->visible || !deciding->enabled) &&
                deciding->rule != StateRule::SwitchedOff &&
                deciding->rule != StateRule::AutoValue &&
                deciding->rule != StateRule::AssignmentOff) {
                line += std::string("\t[") + UnusableReason(deciding->rule) + "]";
            }
            lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace nalo::app::forms
