// The form of a category: the one category form drawn from the form model's table, or the empty
// form for a view number without one.
#include "ui/forms/SettingsView.h"

#include "app/forms/FormModel.h"
#include "ui/forms/CategoryForm.h"

namespace nalo::ui {
namespace {

// What the right pane shows before the first selection and for a node without a form.
class EmptyForm : public CSettingsView {
  public:
    explicit EmptyForm(FrameLink* frame, QWidget* parent) : CSettingsView(parent) {
        SetFrame(frame);
        InitFormBackground();
    }
    void OnUpdate() override {}
    void FocusFirstControl() override {}
};

}  // namespace

CSettingsView* CreateSettingsView(int viewId, app::CPrinterDoc& doc, FrameLink& frame,
                                  QWidget* parent) {
    auto model = app::forms::FormModel::Create(doc, viewId);
    if (model == nullptr)
        return new EmptyForm(&frame, parent);
    auto* form = new CategoryForm(std::move(model), &frame, parent);
    form->OnUpdate();
    return form;
}

}  // namespace nalo::ui
