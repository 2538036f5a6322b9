#include "ui/forms/CategoryForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/forms/DialogUnits.h"
#include "ui/forms/HeaderStrip.h"
#include "ui/forms/LeftTextCheckBox.h"
#include "ui/forms/NumberEdit.h"
#include "ui/forms/SpinControl.h"

namespace nalo::ui {

using app::forms::ControlKind;
using app::forms::ControlState;
using app::forms::FormControl;

namespace {

QString Caption(const FormControl& control) {
    return control.hasCaption ? QString::fromStdString(app::forms::ControlCaption(control))
                              : QString();
}

// A key that lets a reload tell whether a list's entries changed (and so need refilling).
QStringList EntryKeys(const ControlState& state) {
    QStringList keys;
    for (const auto& entry : state.entries)
        keys << QString::fromStdString(entry.text) << QString::fromStdString(entry.key);
    return keys;
}

// Where the check boxes of a form end, in dialog units. A check box whose row also holds a number
// field (the setup form's timers) must end a little before the field, so that its box, which
// stands at its right end, is not covered by it; every other check box of the form ends at the
// same place, so that all their boxes stand in one column. 0 when no row needs it.
int CheckBoxRight(const app::forms::FormDefinition& form) {
    int right = 0;
    for (const FormControl& box : form.controls) {
        if (box.kind != ControlKind::CheckBox)
            continue;
        const int boxRight = box.rect.x + box.rect.width;
        for (const FormControl& other : form.controls) {
            const bool sameRow = other.binding == box.binding && other.rect.y == box.rect.y;
            if (sameRow && other.kind == ControlKind::NumberField && other.rect.x < boxRight &&
                other.rect.x > box.rect.x) {
                const int end = other.rect.x - 4;
                right = right == 0 ? end : std::min(right, end);
            }
        }
    }
    return right;
}

// A control's rectangle in pixels.
QRect PlacedRect(const FormControl& control, int checkBoxRight, const DialogUnits& units) {
    app::forms::DialogRect r = control.rect;
    if (control.kind == ControlKind::CheckBox && checkBoxRight > r.x &&
        checkBoxRight < r.x + r.width)
        r.width = checkBoxRight - r.x;
    return units.Rect(r);
}

}  // namespace

CategoryForm::CategoryForm(std::unique_ptr<app::forms::FormModel> model, FrameLink* frame,
                           QWidget* parent)
    : CSettingsView(parent), model_(std::move(model)), page_(new QWidget) {
    SetFrame(frame);
    InitFormBackground();
    // The page keeps the template's size; a pane smaller than that scrolls it instead of
    // squeezing or clipping the controls.
    auto* scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setFocusPolicy(Qt::NoFocus);  // Tab goes from control to control only
    scroller->setBackgroundRole(QPalette::Base);
    page_->setAutoFillBackground(true);
    page_->setBackgroundRole(QPalette::Base);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroller);
    const auto& form = model_->Definition();
    setObjectName(QString::fromLatin1(form.formClass));
    const DialogUnits units(font());

    const int checkBoxRight = CheckBoxRight(form);
    QRect extent(0, 0, units.X(form.width), units.Y(form.height));
    QList<QGroupBox*> groups;
    // Created in table order, which is also the order Tab moves through them.
    for (const FormControl& control : form.controls) {
        QWidget* widget = MakeControl(control);
        widget->setObjectName(QStringLiteral("c%1").arg(control.id));
        widget->setAccessibleName(AccessibleName(control));
        widget->setGeometry(PlacedRect(control, checkBoxRight, units));
        widget->setEnabled(!control.createdDisabled || control.kind == ControlKind::Header);
        AddControl(widget, control.helpTextId);
        widgets_.insert(control.id, widget);
        extent = extent.united(widget->geometry());
        if (auto* group = qobject_cast<QGroupBox*>(widget))
            groups << group;
    }
    // A list or field is tied to its label: screen readers on the desktop's accessibility bus
    // name a drop-down list by its current entry and take what it is for from this link.
    for (const FormControl& control : form.controls) {
        if (control.labelId == 0 || control.kind == ControlKind::Spin)
            continue;
        if (auto* label = qobject_cast<QLabel*>(widgets_.value(control.labelId)))
            label->setBuddy(widgets_.value(control.id));
    }
    // A group box frames its rows from behind, so it never covers them.
    for (QGroupBox* group : groups)
        group->lower();
    page_->setFixedSize(extent.right() + 1, extent.bottom() + 1);
    scroller->setWidget(page_);
    resize(sizeHint());
}

CategoryForm::~CategoryForm() = default;

QSize CategoryForm::sizeHint() const {
    return page_->size();
}

QWidget* CategoryForm::MakeControl(const FormControl& control) {
    const int id = control.id;
    switch (control.kind) {
        case ControlKind::Header:
            header_ = new HeaderStrip(page_);
            return header_;
        case ControlKind::Label:
        case ControlKind::UnitLabel: {
            auto* label = new QLabel(Caption(control), page_);
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            return label;
        }
        case ControlKind::GroupBox:
            return new QGroupBox(Caption(control), page_);
        case ControlKind::DropDownList: {
            auto* list = new QComboBox(page_);
            list->setEditable(false);
            list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            connect(list, &QComboBox::activated, this, [this, id](int index) {
                model_->SelectEntry(id, index);
                ShowStates();
            });
            return list;
        }
        case ControlKind::CheckBox: {
            auto* box = new LeftTextCheckBox(Caption(control), page_);
            connect(box, &QCheckBox::clicked, this, [this, id](bool checked) {
                model_->ClickCheckBox(id, checked);
                ShowStates();
            });
            return box;
        }
        case ControlKind::RadioButton: {
            auto* radio = new QRadioButton(Caption(control), page_);
            // Which radio is checked is the model's to say; the groups of a form are not the
            // widgets' parents, so Qt's own exclusivity would join them all.
            radio->setAutoExclusive(false);
            connect(radio, &QRadioButton::clicked, this, [this, id] {
                model_->ClickRadio(id);
                ShowStates();
            });
            return radio;
        }
        case ControlKind::TextField:
        case ControlKind::NumberField: {
            QLineEdit* field = control.numberEdit ? new CNumberEdit(page_) : new QLineEdit(page_);
            field->setReadOnly(control.readOnly);
            if (control.maxLength > 0)
                field->setMaxLength(control.maxLength);
            connect(field, &QLineEdit::textEdited, this, [this, id](const QString& text) {
                model_->ChangeText(id, text.toStdString());
                ShowStates();
            });
            return field;
        }
        case ControlKind::Spin: {
            auto* spin = new SpinControl(page_);
            connect(spin, &SpinControl::Stepped, this, [this, id](int position) {
                model_->StepSpin(id, position);
                ShowStates();
            });
            return spin;
        }
    }
    return new QWidget(page_);
}

QString CategoryForm::AccessibleName(const FormControl& control) const {
    const QString own = Caption(control);
    if (!own.trimmed().isEmpty())
        return own.trimmed();
    const auto& form = model_->Definition();
    // A list or field is named by its label; a spin by its field's label; an untitled radio or a
    // field without a label by its group box or its row's check box.
    const FormControl* named = &control;
    if (control.kind == ControlKind::Spin && control.buddyId != 0) {
        if (const FormControl* field = form.FindControl(control.buddyId))
            named = field;
    }
    for (int id : {named->labelId, named->groupId}) {
        if (const FormControl* other = id != 0 ? form.FindControl(id) : nullptr) {
            const QString text = Caption(*other).trimmed();
            if (!text.isEmpty())
                return text;
        }
    }
    if (const auto* binding = form.BindingOf(control.id)) {
        if (const FormControl* box =
                binding->checkBoxId != 0 ? form.FindControl(binding->checkBoxId) : nullptr)
            return Caption(*box).trimmed();
    }
    return {};
}

void CategoryForm::OnUpdate() {
    model_->Update();
    ShowStates();
    SetHeader(*header_, model_->Definition().captionId);
    header_->setAccessibleName(header_->toPlainText().trimmed());
}

void CategoryForm::FocusFirstControl() {
    for (const FormControl& control : model_->Definition().controls) {
        QWidget* widget = Control(control.id);
        if (widget != nullptr && widget->focusPolicy() != Qt::NoFocus && widget->isEnabled() &&
            !widget->isHidden()) {
            widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void CategoryForm::ShowStates() {
    for (const ControlState& state : model_->States()) {
        if (state.kind == ControlKind::Header)
            continue;  // its text is the caption, set by SetHeader
        if (QWidget* widget = Control(state.id))
            ShowState(state, widget);
    }
}

void CategoryForm::ShowState(const ControlState& state, QWidget* widget) {
    widget->setHidden(!state.visible);
    widget->setEnabled(state.enabled);
    switch (state.kind) {
        case ControlKind::DropDownList: {
            auto* list = static_cast<QComboBox*>(widget);
            const QStringList keys = EntryKeys(state);
            if (list->property("entryKeys").toStringList() != keys || list->count() == 0) {
                list->clear();
                for (const auto& entry : state.entries)
                    list->addItem(QString::fromStdString(entry.text),
                                  QString::fromStdString(entry.key));
                list->setProperty("entryKeys", keys);
            }
            list->setCurrentIndex(state.selected);
            break;
        }
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
            static_cast<QAbstractButton*>(widget)->setChecked(state.checked);
            break;
        case ControlKind::TextField:
        case ControlKind::NumberField: {
            auto* field = static_cast<QLineEdit*>(widget);
            if (state.maxLength > 0)
                field->setMaxLength(state.maxLength);
            const QString text = QString::fromStdString(state.text);
            // Rewriting the same text would move the caret of a user who is typing.
            if (field->text() != text)
                field->setText(text);
            break;
        }
        case ControlKind::Spin: {
            auto* spin = static_cast<SpinControl*>(widget);
            spin->SetRange(state.rangeMin, state.rangeMax);
            spin->SetPosition(state.position);
            break;
        }
        default:
            break;
    }
}

SpinControl* CategoryForm::SpinOf(int fieldId) const {
    const FormControl* field = model_->Definition().FindControl(fieldId);
    if (field == nullptr || field->kind != ControlKind::NumberField || field->buddyId == 0)
        return nullptr;
    return qobject_cast<SpinControl*>(Control(field->buddyId));
}

bool CategoryForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // The arrow keys in a number field step its spin control, also when the field is
            // read-only.
            const int id = watched->objectName().mid(1).toInt();
            if (SpinControl* spin = SpinOf(id); spin != nullptr && spin->isEnabled()) {
                spin->Step(key == Qt::Key_Up ? +1 : -1);
                return true;
            }
        }
    }
    return CSettingsView::eventFilter(watched, event);
}

}  // namespace nalo::ui
