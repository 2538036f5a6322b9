// The one category form widget: it draws any of the thirteen forms from the form model's table
// (every control at its place on the dialog-unit grid of the form font), copies the model's
// control states into the widgets after every update and every user action, and forwards what
// the user does to the model, which holds the rules and stores the values.
#pragma once

#include <QHash>

#include <memory>

#include "app/forms/FormModel.h"
#include "ui/forms/SettingsView.h"

namespace nalo::ui {

class HeaderStrip;
class SpinControl;

class CategoryForm : public CSettingsView {
    Q_OBJECT
  public:
    // model: a form made by FormModel::Create, not yet updated. Call OnUpdate before showing it.
    CategoryForm(std::unique_ptr<app::forms::FormModel> model, FrameLink* frame,
                 QWidget* parent = nullptr);
    ~CategoryForm() override;

    void OnUpdate() override;
    void FocusFirstControl() override;
    // The whole page of controls, at the template's size.
    QSize sizeHint() const override;

    const app::forms::FormModel& Model() const { return *model_; }
    // The widget of a control id of this form (object name "c<id>", a child of the form's page),
    // or nullptr.
    QWidget* Control(int controlId) const { return widgets_.value(controlId, nullptr); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* MakeControl(const app::forms::FormControl& control);
    QString AccessibleName(const app::forms::FormControl& control) const;
    // Copies every control's state from the model into its widget.
    void ShowStates();
    void ShowState(const app::forms::ControlState& state, QWidget* widget);
    // The spin control bound to a number field, or nullptr.
    SpinControl* SpinOf(int fieldId) const;

    std::unique_ptr<app::forms::FormModel> model_;
    QHash<int, QWidget*> widgets_;
    QWidget* page_;  // the controls' parent, scrolled inside the form
    HeaderStrip* header_ = nullptr;
};

}  // namespace nalo::ui
