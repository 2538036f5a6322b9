// The category forms as a user meets them, over virtual printers: every control of every form
// shows what the form model says and stores what the user does; the widget rules (active help,
// header, number fields, guards, tray groups, keyboard); edits sent to a printer; a picture of
// every form.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include <algorithm>

#include "FormsTestSupport.h"
#include "app/forms/FormHelpers.h"
#include "app/forms/FormTable.h"
#include "exchange/Templates.h"
#include "model/StringTable.h"
#include "ui/forms/CategoryForm.h"
#include "ui/forms/SpinControl.h"

using namespace nalo;
using namespace nalo::ui;
using namespace nalo::ui::testing;
using app::forms::BindingKind;
using app::forms::ControlKind;
using app::forms::ControlState;
using app::forms::FormBinding;

// Lets Program::Port values go into a QtTest data column and come back out through QFETCH. Without
// it the port column of everyControlOfEveryForm_data would not compile.
Q_DECLARE_METATYPE(Program::Port)

namespace {

// Each Program below is built from one of these two model files, so every test starts from the
// settings that file ships with.
const std::string kCorvane = ShippedModel("corvane_q380.ini");
const std::string kArvo = ShippedModel("arvo_33xx.ini");
// Views are numbered from 1 up to this count, and every loop over the forms walks that whole
// range.
constexpr int kViewCount = 13;

// Creates a view by id and keeps it only if it is a CategoryForm. Any other view is deleted here
// and null is returned, so callers check for null. The form becomes the only entry in
// program.ui.views. Showing it makes isHidden reflect the form's own rules and lets QTest key and
// mouse events reach its widgets.
std::unique_ptr<CategoryForm> OpenForm(Program& program, int viewId) {
    CSettingsView* view = CreateSettingsView(viewId, program.Doc(), program.frame, nullptr);
    auto form = std::unique_ptr<CategoryForm>(qobject_cast<CategoryForm*>(view));
    if (form == nullptr) {
        delete view;
        return nullptr;
    }
    // Assignment replaces the list rather than appending. After a second OpenForm, UpdateAllViews
    // reloads only the newest form, even if an older one is still alive.
    program.ui.views = {form.get()};
    form->show();
    return form;
}

// Finds a child by the object name "c" followed by the control id; id 1341 looks for "c1341". It
// returns null when no child has that name or the child is not a W.
template <typename W>
W* Widget(CategoryForm& form, int id) {
    return form.findChild<W*>(QStringLiteral("c%1").arg(id));
}

// Prefix for failure messages, the form's object name followed by "control" and the id, so a
// failed check names the exact control.
QString Where(const CategoryForm& form, int id) {
    return QStringLiteral("%1 control %2").arg(form.objectName()).arg(id);
}

// The widget of one control shows its state in the form model.
bool ShowsState(CategoryForm& form, const ControlState& state, QString& why) {
    // Checks that Control() and the name lookup agree. Widget<> finds controls by name elsewhere,
    // so a mismatch would make the tests act on a different widget than the form reports.
    QWidget* widget = form.Control(state.id);
    why = Where(form, state.id);
    if (widget == nullptr || widget->objectName() != QStringLiteral("c%1").arg(state.id))
        return (why += " has no widget named after it"), false;
    if (widget->accessibleName().isEmpty())
        return (why += " has no accessible name"), false;
    // A mismatch shows up as equality: hidden while the model says visible, or shown while it says
    // invisible.
    if (widget->isHidden() == state.visible)
        return (why += " visibility"), false;
    // Headers are left out of the enabled check; every other kind must match the model exactly.
    if (state.kind != ControlKind::Header && widget->isEnabled() != state.enabled)
        return (why += " enabled state"), false;
    switch (state.kind) {
        case ControlKind::DropDownList: {
            auto* list = static_cast<QComboBox*>(widget);
            // Entries are compared by position: the shown text must match, and the item data must
            // hold the entry's key.
            if (list->count() != static_cast<int>(state.entries.size()))
                return (why += " entry count"), false;
            for (int i = 0; i < list->count(); ++i) {
                if (list->itemText(i).toStdString() != state.entries[i].text ||
                    list->itemData(i).toString().toStdString() != state.entries[i].key)
                    return (why += QStringLiteral(" entry %1").arg(i)), false;
            }
            // The selected index must match the model, including -1 on both sides when nothing is
            // selected.
            if (list->currentIndex() != state.selected)
                return (why += " selection"), false;
            break;
        }
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
            if (static_cast<QAbstractButton*>(widget)->isChecked() != state.checked)
                return (why += " check mark"), false;
            break;
        case ControlKind::TextField:
        case ControlKind::NumberField:
            if (static_cast<QLineEdit*>(widget)->text().toStdString() != state.text)
                return (why += " text"), false;
            // A maxLength of 0 in the model means the model sets no limit, so the widget's limit
            // is not checked.
            if (state.maxLength > 0 &&
                static_cast<QLineEdit*>(widget)->maxLength() != state.maxLength)
                return (why += " length limit"), false;
            break;
        // A spin control must agree on both ends of its range and on its current position.
        case ControlKind::Spin: {
            auto* spin = static_cast<SpinControl*>(widget);
            if (spin->Lower() != state.rangeMin || spin->Upper() != state.rangeMax ||
                spin->Position() != state.position)
                return (why += " range or position"), false;
            break;
        }
        // Other kinds, such as labels and headers, are checked only for name, accessible name,
        // visibility and enabled state above.
        default:
            break;
    }
    return true;
}

// Stops at the first control that differs, leaving that control's place and reason in why. When
// all match, why holds the place of the last control checked.
bool ShowsModel(CategoryForm& form, QString& why) {
    for (const ControlState& state : form.Model().States()) {
        if (!ShowsState(form, state, why))
            return false;
    }
    return true;
}

// A missing, disabled or hidden control counts as offering the user nothing to do.
bool Usable(QWidget* widget) {
    return widget != nullptr && widget->isEnabled() && !widget->isHidden();
}

// Focus plus Space takes the same keyboard path a user takes, so the form's handlers run as for a
// real press rather than through setChecked.
void Press(QAbstractButton* button) {
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
}

// The value one user action on a binding should store; name empty when the binding offers no
// action (a control disabled by a rule or a missing setting, a list with a single entry).
struct Store {
    std::string name;
    std::string value;
};

// Performs one user action on the binding's widgets and returns the name and value the document
// should now hold. A name starting with '<' is not a setting but a broken widget rule, which the
// caller reports as a failure.
Store Act(CategoryForm& form, const FormBinding& b, const app::CPrinterDoc& doc) {
    const auto& defs = doc.definitions;
    switch (b.kind) {
        case BindingKind::List: {
            auto* list = Widget<QComboBox>(form, b.listId);
            // Moving a list needs at least two entries and a current selection; otherwise the
            // binding offers no action.
            if (!Usable(list) || list->count() < 2 || list->currentIndex() < 0)
                return {};
            // Steps down, or up from the last entry, so the selection always changes. With 3
            // entries at index 2 the Up key gives index 1; at index 0 the Down key gives index 1.
            const bool last = list->currentIndex() == list->count() - 1;
            list->setFocus();
            QTest::keyClick(list, last ? Qt::Key_Up : Qt::Key_Down);
            // Each entry's data is one key holding both the setting name and its value, which
            // NameOfKey and ValueOfKey split apart.
            const std::string key = list->currentData().toString().toStdString();
            return {app::forms::NameOfKey(key), app::forms::ValueOfKey(key)};
        }
        case BindingKind::Toggle: {
            auto* box = Widget<QCheckBox>(form, b.checkBoxId);
            const auto* toggle = defs.Toggle(b.section);
            if (!Usable(box) || toggle == nullptr)
                return {};
            Press(box);
            // After the press, a checked box stores the toggle's second key and an unchecked box
            // its first.
            const std::string& key = toggle->keys[box->isChecked() ? 1 : 0];
            return {app::forms::NameOfKey(key), app::forms::ValueOfKey(key)};
        }
        case BindingKind::Text: {
            auto* field = Widget<QLineEdit>(form, b.fieldId);
            if (!Usable(field))
                return {};
            field->setFocus();
            // Selecting all first makes the typed "AB" replace the old text, so exactly "AB" is
            // stored under the text setting's name.
            field->selectAll();
            QTest::keyClicks(field, QStringLiteral("AB"));
            return {defs.Text(b.section)->name, "AB"};
        }
        case BindingKind::Number: {
            auto* field = Widget<QLineEdit>(form, b.fieldId);
            auto* spin = Widget<SpinControl>(form, b.spinId);
            const auto* range = defs.Range(b.section);
            if (!Usable(field) || range == nullptr)
                return {};
            // An editable number field takes typed text. "12" replaces the content and is stored
            // as typed.
            if (!field->isReadOnly()) {
                field->setFocus();
                field->selectAll();
                QTest::keyClicks(field, QStringLiteral("12"));
                return {range->name, "12"};
            }
            // A read-only field changes only by its arrows. The down arrow is used at the top of
            // the range so the value still moves.
            const bool atTop = spin->Position() >= spin->Upper();
            QTest::mouseClick(atTop ? spin->DownArrow() : spin->UpArrow(), Qt::LeftButton);
            const int shown = field->text().toInt();
            // Toner darkness is shown one above its stored value, as
            // readOnlyFieldsChangeOnlyByTheirArrows checks: a field showing 5 stores "4". Every
            // other range stores what it shows.
            const int stored = range->name == "QUALITY.TONERDARKNESS" ? shown - 1 : shown;
            return {range->name, std::to_string(stored)};
        }
        case BindingKind::SwitchedNumber: {
            auto* box = Widget<QCheckBox>(form, b.checkBoxId);
            const auto* setting = defs.RangeValue(b.section);
            if (!Usable(box) || setting == nullptr)
                return {};
            Press(box);
            const auto* field = Widget<QLineEdit>(form, b.fieldId);
            // The field and the spin must both be enabled exactly when the box is checked; any
            // other combination is returned as a failure.
            if (box->isChecked() !=
                (field->isEnabled() && Widget<SpinControl>(form, b.spinId)->isEnabled()))
                return {"<field and spin do not follow the box>", ""};
            // A checked box stores the number in its field. An unchecked box stores the setting's
            // own value, the one ruleStatesSurviveReloads uses to turn the timer off.
            return {setting->name, box->isChecked() ? field->text().toStdString() : setting->value};
        }
        case BindingKind::AutoNumber:
        case BindingKind::Assignment: {
            const auto* setting = defs.RangeChoice(b.section);
            auto* number = Widget<QRadioButton>(form, b.numberRadioId);
            auto* field = Widget<QLineEdit>(form, b.fieldId);
            if (setting == nullptr || !Usable(number))
                return {};
            // When the number radio is not yet chosen, pressing it must enable the field, and the
            // field's current text becomes the stored value.
            if (!number->isChecked()) {
                Press(number);
                if (!field->isEnabled())
                    return {"<the number radio left the field disabled>", ""};
                return {setting->name, field->text().toStdString()};
            }
            // When the number radio is already chosen, the action switches away from it.
            // AutoNumber moves to its auto radio and stores the first choice; Assignment moves to
            // its off radio and stores the second.
            const bool buffer = b.kind == BindingKind::AutoNumber;
            auto* other = Widget<QRadioButton>(form, buffer ? b.autoRadioId : b.offRadioId);
            if (!Usable(other))
                return {};
            Press(other);
            // Leaving the number radio must disable the field.
            if (field->isEnabled())
                return {"<the field stayed enabled>", ""};
            return {setting->name, setting->choices[buffer ? 0 : 1]};
        }
    }
    // Returns an empty Store, which the caller reads as no action offered.
    return {};
}

// Walks every fragment of every block. Text in bold or heavier weight goes into the returned
// string; all other text is appended to plainText, which must not be null and is not cleared
// first. Block breaks add nothing to either string.
QString HeaderBoldText(QTextEdit* header, QString* plainText) {
    QString bold;
    for (QTextBlock block = header->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().fontWeight() >= QFont::Bold)
                bold += fragment.text();
            else
                *plainText += fragment.text();
        }
    }
    return bold;
}

// A hover over a control: the tip's text, or empty when none shows. A tip that is told to hide
// goes after a delay, so the hover starts from a marker tip: a control with nothing to show
// leaves the marker (or hides it).
QString Hover(QWidget* widget) {
    const QString marker = QStringLiteral("<no tip>");
    // Puts the marker tip up at the widget's corner, so a tip is visible before the event. A
    // control that shows nothing either leaves the marker or hides it.
    QToolTip::showText(widget->mapToGlobal(QPoint(0, 0)), marker, widget);
    const QPoint centre = widget->rect().center();
    // A tooltip help event at the widget's centre, delivered at once by sendEvent, so the tip's
    // state can be read on the next line without running the event loop.
    QHelpEvent event(QEvent::ToolTip, centre, widget->mapToGlobal(centre));
    QApplication::sendEvent(widget, &event);
    // A hidden tip yields empty text, the same as the marker left in place.
    const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
    return text == marker ? QString() : text;
}

}  // namespace

// Each private slot is a QtTest case, run in declaration order after initTestCase. The _data slot
// supplies the rows its matching test runs once per row.
class FormsTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void everyControlOfEveryForm_data();
    void everyControlOfEveryForm();
    void activeHelpFollowsTheFrameAtTheNextHover();
    void headerShowsTheLastPartOfThePathInBold();
    void numberEditRefusesALeadingZeroAndLetters();
    void readOnlyFieldsChangeOnlyByTheirArrows();
    void reloadsNeverMarkTheDocumentModified();
    void trayGroupAtItsNoneValueCannotBeChanged();
    void duplexAndEcoRulesFollowTheDriver();
    void ruleStatesSurviveReloads();
    void ctrlTabGoesBackToTheTree();
    void editsInThreeFormsReachThePrinterOnApply();
    void picturesOfEveryForm();
    void checkBoxesOfAFormStandInOneColumn();
    void accessibilityNamesEveryListFieldAndArrow();
};

void FormsTest::initTestCase() {
    // The program maps the forms' face to this font; the tests draw with the same one.
    QApplication::setFont(QFont(QStringLiteral("Noto Serif CJK TC"), 9));
}

// Five rows: each model file over USB, which the row names call read back, and over parallel,
// which they call not read back, plus one row with no printer attached.
void FormsTest::everyControlOfEveryForm_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<Program::Port>("port");
    for (const auto& [name, file] : {std::pair{"corvane", kCorvane}, std::pair{"arvo", kArvo}}) {
        QTest::newRow((std::string(name) + " read back").c_str())
            << QString::fromStdString(file) << Program::Port::Usb;
        QTest::newRow((std::string(name) + " not read back").c_str())
            << QString::fromStdString(file) << Program::Port::Parallel;
    }
    // Apply stays grayed without a printer; Undo does not.
    QTest::newRow("corvane no printer")
        << QString::fromStdString(kCorvane) << Program::Port::NoPrinter;
}

// For every form of the row's model, checks that the widgets match the model. Then, for each
// binding, performs one action and checks the single stored value, the command states, the widgets
// and a clean undo, before moving on to the next binding.
void FormsTest::everyControlOfEveryForm() {
    QFETCH(QString, model);
    QFETCH(Program::Port, port);
    Program program(model.toStdString(), port);
    QVERIFY2(program.ok, program.error.c_str());
    app::CPrinterDoc& doc = program.Doc();
    // Connection mode 0 is expected only over USB; the parallel and no-printer rows both expect 1.
    QCOMPARE(doc.connectionMode, port == Program::Port::Usb ? 0 : 1);
    QCOMPARE(doc.noPrinter, port == Program::Port::NoPrinter);

    int actions = 0;
    for (int viewId = 1; viewId <= kViewCount; ++viewId) {
        auto form = OpenForm(program, viewId);
        QVERIFY(form != nullptr);
        QVERIFY2(!doc.IsModified(), qPrintable(form->objectName()));
        QString why;
        QVERIFY2(ShowsModel(*form, why), qPrintable(why));

        for (const FormBinding& binding : form->Model().Definition().bindings) {
            // Cleared per binding so the Undo count below reflects this one action alone.
            program.ui.enableCount.clear();
            const Store expected = Act(*form, binding, doc);
            const QString where = Where(*form, binding.MainControlId()) + " " + binding.section;
            // A binding that offered no action must have stored nothing.
            if (expected.name.empty()) {
                QVERIFY2(doc.pendingChanges.empty(), qPrintable(where));
                continue;
            }
            // Names starting with '<' are failure texts from Act, not settings.
            QVERIFY2(expected.name[0] != '<', qPrintable(where + " " + expected.name.c_str()));
            ++actions;
            // Exactly one pending change: a single action must not store a second setting as a
            // side effect of the form reloading.
            QVERIFY2(doc.pendingChanges.size() == 1, qPrintable(where));
            QCOMPARE(QString::fromStdString(doc.pendingChanges.count(expected.name)
                                                ? doc.pendingChanges.at(expected.name)
                                                : "<missing>"),
                     QString::fromStdString(expected.value));
            QCOMPARE(QString::fromStdString(doc.currentValues[expected.name]),
                     QString::fromStdString(expected.value));
            QVERIFY2(doc.IsModified(), qPrintable(where));
            QVERIFY2(program.ui.enabled[app::cmd::kUndo], qPrintable(where));
            // Apply follows whether a printer is attached, while Undo is enabled in every row.
            QVERIFY2(program.ui.enabled[app::cmd::kApply] != doc.noPrinter, qPrintable(where));
            // Undo must be enabled exactly once per action, not once per widget update.
            QVERIFY2(program.ui.enableCount[app::cmd::kUndo] == 1, qPrintable(where));
            QVERIFY2(ShowsModel(*form, why), qPrintable(why));

            // Undo reloads the form, which neither stores nor marks anything.
            doc.UndoChanges();
            QVERIFY2(!doc.IsModified() && doc.pendingChanges.empty(), qPrintable(where));
            QVERIFY2(ShowsModel(*form, why), qPrintable(why));
        }
    }
    // A lower bound, so a run where nearly every binding quietly offers no action still fails.
    QVERIFY(actions > 40);
}

void FormsTest::activeHelpFollowsTheFrameAtTheNextHover() {
    Program program(kCorvane, Program::Port::Usb);
    QVERIFY2(program.ok, program.error.c_str());
    // The comment's claim is checked below: hovering label 1371 shows the text of string 1370.
    auto form = OpenForm(program, 13);  // paper loading: every label shares the text of 1370
    const QString shared = QString::fromStdString(model::LoadString(1370));
    QVERIFY(!shared.isEmpty());
    QWidget* label = form->Control(1371);
    // The tip may wrap the text in markup, so only its first ten characters are looked for.
    QVERIFY(Hover(label).contains(shared.left(10)));
    QCOMPARE(form->ActiveHelpText(label), shared);
    QVERIFY(Hover(form->Control(1376)).isEmpty());  // a list has no text of its own

    // The frame's switch is read at hover time; the same form, without a reload, must follow it
    // both ways.
    program.frame.activeHelp = false;
    QVERIFY(Hover(label).isEmpty());
    program.frame.activeHelp = true;  // the same form, the next hover
    QVERIFY(!Hover(label).isEmpty());

    // A paragraph wider than the tip wraps at its width; a shorter one keeps its own.
    int wide = 0;
    int narrow = 0;
    for (int viewId = 1; viewId <= kViewCount; ++viewId) {
        auto other = OpenForm(program, viewId);
        for (const auto& control : other->Model().Definition().controls) {
            QWidget* widget = other->Control(control.id);
            const QString text = other->ActiveHelpText(widget);
            if (text.isEmpty())
                continue;
            // The 400-pixel threshold matches the width attribute the tip's markup must carry
            // exactly when the text is wider.
            const bool wraps = QFontMetrics(QToolTip::font()).horizontalAdvance(text) > 400;
            QCOMPARE(Hover(widget).contains(QStringLiteral("width=\"400\"")), wraps);
            ++(wraps ? wide : narrow);
        }
    }
    // Both branches must occur, or the comparison above would prove only one side.
    QVERIFY(wide > 0 && narrow > 0);
}

void FormsTest::headerShowsTheLastPartOfThePathInBold() {
    Program program(kCorvane, Program::Port::Usb);
    QVERIFY2(program.ok, program.error.c_str());
    // Each case gives a form, its header control, and the expected non-bold and bold text with
    // spaces kept exactly.
    const struct {
        int viewId;
        int headerId;
        QString plain;
        QString bold;
    } cases[] = {
        {8, 1325, QStringLiteral(" PCL 模擬模式  >"), QStringLiteral("  紙匣重新編號       ")},
        {5, 1319, QString(), QStringLiteral(" 輸出處理       ")},
    };
    for (const auto& c : cases) {
        auto form = OpenForm(program, c.viewId);
        auto* header = Widget<QTextEdit>(*form, c.headerId);
        QVERIFY(header != nullptr);
        QString plain;
        // The second case expects empty plain text, meaning the whole header is bold.
        QCOMPARE(HeaderBoldText(header, &plain), c.bold);
        QCOMPARE(plain, c.plain);
        QVERIFY(header->isReadOnly());
        // A header takes no focus, so Tab moves past it.
        QCOMPARE(header->focusPolicy(), Qt::NoFocus);
        QCOMPARE(header->font().pointSize(), 9);
    }
}

void FormsTest::numberEditRefusesALeadingZeroAndLetters() {
    Program program(kCorvane, Program::Port::Usb);
    QVERIFY2(program.ok, program.error.c_str());
    // View 5 uses field 1341 and view 7 uses field 1312, as the comment on this line names them.
    for (const int viewId : {5, 7}) {  // copies, lines per page
        auto form = OpenForm(program, viewId);
        auto* field = Widget<QLineEdit>(*form, viewId == 5 ? 1341 : 1312);
        QVERIFY(field != nullptr);
        const QString before = field->text();
        field->setFocus();
        field->selectAll();
        // With all text selected, a 0 would become a leading zero and a letter is not a digit;
        // both are refused, so nothing changes and nothing is stored.
        QTest::keyClick(field, Qt::Key_0);
        QTest::keyClick(field, Qt::Key_A);
        QCOMPARE(field->text(), before);
        QVERIFY(!program.Doc().IsModified());

        // The field now holds only "5". Going Home and typing 0 would put a zero in front, which
        // is refused.
        QTest::keyClicks(field, QStringLiteral("5"));
        QTest::keyClick(field, Qt::Key_Home);
        QTest::keyClick(field, Qt::Key_0);
        QCOMPARE(field->text(), QStringLiteral("5"));
        QTest::keyClick(field, Qt::Key_End);
        // At the end, "0" is accepted because it is not leading, and the first "9" makes three
        // characters, so the rest are dropped. The result is "509".
        QTest::keyClicks(field, QStringLiteral("0999"));  // three characters at most
        QCOMPARE(field->text(), QStringLiteral("509"));
        // Stored as typed, also beyond the spin's range (lines per page: 1 to 255).
        QCOMPARE(QString::fromStdString(program.Doc().pendingChanges.begin()->second),
                 QStringLiteral("509"));
        // Undo clears the stored change so the next form's begin() finds only its own entry.
        program.Doc().UndoChanges();
    }
}

void FormsTest::readOnlyFieldsChangeOnlyByTheirArrows() {
    Program program(kCorvane, Program::Port::Usb);
    QVERIFY2(program.ok, program.error.c_str());
    app::CPrinterDoc& doc = program.Doc();
    auto form = OpenForm(program, 12);  // quality: toner darkness
    auto* field = Widget<QLineEdit>(*form, 1351);
    auto* spin = Widget<SpinControl>(*form, 1353);
    QVERIFY(field->isReadOnly());
    const int shown = field->text().toInt();
    // The field shows the leading number of the stored value plus one.
    QCOMPARE(shown, app::forms::LeadingNumber(doc.currentValues["QUALITY.TONERDARKNESS"]) + 1);

    field->setFocus();
    // Typing into the read-only field neither changes its text nor stores anything.
    QTest::keyClicks(field, QStringLiteral("3"));
    QCOMPARE(field->text().toInt(), shown);
    QVERIFY(!doc.IsModified());

    const bool atTop = spin->Position() >= spin->Upper();
    // The Up and Down keys in the field step like the arrows, away from the top when already
    // there.
    QTest::keyClick(field, atTop ? Qt::Key_Down : Qt::Key_Up);
    const int stepped = shown + (atTop ? -1 : 1);
    QCOMPARE(field->text().toInt(), stepped);
    QVERIFY(doc.IsModified());
    // The stored value is one below the shown value, as Act also assumes.
    QCOMPARE(QString::fromStdString(doc.pendingChanges["QUALITY.TONERDARKNESS"]),
             QString::number(stepped - 1));
    // The opposite arrow brings the field back, and the stored value returns to one below the
    // original.
    QTest::mouseClick(atTop ? spin->UpArrow() : spin->DownArrow(), Qt::LeftButton);
    QCOMPARE(QString::fromStdString(doc.pendingChanges["QUALITY.TONERDARKNESS"]),
             QString::number(shown - 1));

    // The arrows stop at the ends of the range.
    for (int i = 0; i < 300; ++i)
        QTest::mouseClick(spin->UpArrow(), Qt::LeftButton);
    // Three hundred clicks on the up arrow end at Upper, with no wrap and no overshoot.
    QCOMPARE(spin->Position(), spin->Upper());
    QCOMPARE(field->text().toInt(), spin->Upper());
}

void FormsTest::reloadsNeverMarkTheDocumentModified() {
    Program program(kCorvane, Program::Port::Usb);
    QVERIFY2(program.ok, program.error.c_str());
    app::CPrinterDoc& doc = program.Doc();
    // View 2, whose field 1162 shows the Cust1Name text setting.
    auto form = OpenForm(program, 2);  // custom: six guarded name fields
    auto* name = Widget<QLineEdit>(*form, 1162);
    // The setting name that the Cust1Name text definition maps to, used as the key in both value
    // maps.
    const std::string npaName = doc.definitions.Text("Cust1Name")->name;
    for (int round = 0; round < 3; ++round) {
        // OnUpdate runs before the value changes; UpdateAllViews then reloads the form with the
        // new value. Neither call may count as a user edit in any round.
        form->OnUpdate();
        doc.currentValues[npaName] = "Round" + std::to_string(round);
        program.ui.UpdateAllViews();
        QCOMPARE(name->text(), QStringLiteral("Round%1").arg(round));
        QVERIFY(!doc.IsModified());
        QVERIFY(doc.pendingChanges.empty());
        // The user's first keystroke after the reload is a change.
        name->setFocus();
        // Moves the cursor to the end without selecting, so the typed "x" is appended rather than
        // replacing the text.
        name->end(false);
        QTest::keyClicks(name, QStringLiteral("x"));
        QCOMPARE(QString::fromStdString(doc.pendingChanges[npaName]),
                 QStringLiteral("Round%1x").arg(round));
        doc.UndoChanges();
        QVERIFY(!doc.IsModified());
    }
    // The length limit of the record holds for typing.
    const int longest = doc.definitions.Text("Cust1Name")->maxLength;
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QString(longest + 5, QLatin1Char('n')));
    // Characters beyond the limit are dropped, so five extra keystrokes leave exactly the limit.
    QCOMPARE(name->text().size(), longest);
}

void FormsTest::trayGroupAtItsNoneValueCannotBeChanged() {
    Program program(kCorvane, Program::Port::Usb);
    QVERIFY2(program.ok, program.error.c_str());
    app::CPrinterDoc& doc = program.Doc();
    // The tray setting is given its first choice before the form opens, so the form loads in that
    // state.
    const auto* tray1 = doc.definitions.RangeChoice("AssignTray1");
    QVERIFY(tray1 != nullptr && !tray1->choices.empty() && !tray1->choices[0].empty());
    doc.currentValues[tray1->name] = tray1->choices[0];
    auto form = OpenForm(program, 8);
    // All five listed controls of the group are disabled in that state.
    for (const int id : {1204, 1205, 1206, 1209, 1210})
        QVERIFY2(!form->Control(id)->isEnabled(), qPrintable(Where(*form, id)));
    QVERIFY(Widget<QRadioButton>(*form, 1204)->isChecked());
    // Pressing and arrowing disabled controls must not store anything.
    Press(Widget<QRadioButton>(*form, 1205));
    QTest::keyClick(form->Control(1209), Qt::Key_Up);
    QVERIFY(doc.pendingChanges.empty());
    // The other groups' none radios are disabled too, whatever their value.
    for (const int id : {1221, 1229, 1247, 1235})
        QVERIFY2(!form->Control(id)->isEnabled(), qPrintable(Where(*form, id)));
}

void FormsTest::duplexAndEcoRulesFollowTheDriver() {
    // Only the second driver name enables the duplex controls on the finishing form.
    const struct {
        const char* driver;
        bool duplexEnabled;
    } cases[] = {{"Arvo Laser Printer 3320", false}, {"Arvo Laser Printer 3320dn", true}};
    for (const auto& c : cases) {
        // The driver name is passed in when the Program is built, so each case starts a fresh
        // program.
        Program program(kArvo, Program::Port::Usb, c.driver);
        QVERIFY2(program.ok, program.error.c_str());
        auto finishing = OpenForm(program, 5);
        QCOMPARE(finishing->Control(1355)->isEnabled(), c.duplexEnabled);
        QCOMPARE(finishing->Control(1034)->isEnabled(), c.duplexEnabled);
        auto setup = OpenForm(program, 6);
        // These four setup controls stay hidden under both driver names.
        for (const int id : {1253, 1255, 1273, 1271})
            QVERIFY2(setup->Control(id)->isHidden(), qPrintable(Where(*setup, id)));
    }
}

void FormsTest::ruleStatesSurviveReloads() {
    Program program(kCorvane, Program::Port::Usb);
    QVERIFY2(program.ok, program.error.c_str());
    app::CPrinterDoc& doc = program.Doc();
    const auto* saver = doc.definitions.RangeValue("PwrSvr");
    const auto* energy = doc.definitions.Toggle("EnergyConserve");
    QVERIFY(saver != nullptr && energy != nullptr && !energy->Empty());
    // Both toggle keys are used with this one name below: the first key's value here and the
    // second key's value later.
    const std::string energyName = app::forms::NameOfKey(energy->keys[0]);
    // A value of "30" turns the timer on, which checks the box when the form loads.
    doc.currentValues[saver->name] = "30";
    doc.currentValues[energyName] = app::forms::ValueOfKey(energy->keys[0]);
    auto setup = OpenForm(program, 6);
    auto* box = Widget<QCheckBox>(*setup, 1265);
    QVERIFY(box->isChecked() && box->isEnabled());
    QVERIFY(setup->Control(1266)->isEnabled() && setup->Control(1267)->isEnabled());

    // A reload that turns the timer off unchecks the box but leaves its field and spin enabled.
    doc.currentValues[saver->name] = saver->value;
    program.ui.UpdateAllViews();
    QVERIFY(!box->isChecked());
    QVERIFY(setup->Control(1266)->isEnabled() && setup->Control(1267)->isEnabled());
    // Energy Conserve at its second value disables the box, even with the timer on.
    doc.currentValues[saver->name] = "30";
    doc.currentValues[energyName] = app::forms::ValueOfKey(energy->keys[1]);
    program.ui.UpdateAllViews();
    QVERIFY(box->isChecked() && !box->isEnabled());
    QVERIFY(!doc.IsModified());

    // Values read over a port named LPT: the advanced-status box is disabled, its mark kept.
    auto parallel = OpenForm(program, 10);
    auto* advanced = Widget<QCheckBox>(*parallel, 1070);
    QVERIFY(advanced->isEnabled());
    const bool mark = advanced->isChecked();
    // A port name starting with LPT disables the box on the next reload, while its check mark
    // stays as it was.
    doc.portName = "LPT1:";
    program.ui.UpdateAllViews();
    QVERIFY(!advanced->isEnabled());
    QCOMPARE(advanced->isChecked(), mark);
}

void FormsTest::ctrlTabGoesBackToTheTree() {
    Program program(kCorvane, Program::Port::Usb);
    QVERIFY2(program.ok, program.error.c_str());
    auto form = OpenForm(program, 1);
    // The first control to get focus must be 1029.
    form->FocusFirstControl();
    QWidget* first = form->focusWidget();
    QCOMPARE(first, form->Control(1029));
    // Ctrl+Tab hands focus to the frame's tree, which the frame counts in treeFocused.
    QTest::keyClick(first, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(program.frame.treeFocused, 1);
    // Tab alone moves on to the next control, as in a dialog.
    QTest::keyClick(first, Qt::Key_Tab);
    QCOMPARE(form->focusWidget(), form->Control(1031));
    QCOMPARE(program.frame.treeFocused, 1);
}

void FormsTest::editsInThreeFormsReachThePrinterOnApply() {
    Program program(kCorvane, Program::Port::Usb);
    QVERIFY2(program.ok, program.error.c_str());
    app::CPrinterDoc& doc = program.Doc();
    std::vector<Store> edits;
    {
        // The three forms live only inside this block, while their pending changes build up in the
        // one document.
        auto paper = OpenForm(program, 1);
        edits.push_back(Act(*paper, *paper->Model().Definition().FindBinding("PaperSrc"), doc));
        auto finishing = OpenForm(program, 5);
        edits.push_back(
            Act(*finishing, *finishing->Model().Definition().FindBinding("Copies"), doc));
        auto pcl = OpenForm(program, 7);
        edits.push_back(Act(*pcl, *pcl->Model().Definition().FindBinding("AutoCR"), doc));
    }
    // The views list still points at the last form, which the block end destroyed. Clearing it
    // keeps later updates from reaching that form.
    program.ui.views.clear();
    QCOMPARE(doc.pendingChanges.size(), size_t(3));

    // Builds the expected write for each edit from the upper-cased "NAME:value" text.
    std::vector<sim::Bytes> expected;
    for (const Store& edit : edits) {
        QVERIFY(!edit.name.empty());
        const auto command =
            exchange::ComposeWriteCommand(exchange::UpperAscii(edit.name + ":" + edit.value));
        QVERIFY(command.has_value());
        expected.emplace_back(command->begin(), command->end());
    }
    // Clears the printer's record so only packets sent by ApplyChanges are compared.
    program.printer->ClearRecords();
    // A return of 0 is taken as success here.
    QCOMPARE(doc.ApplyChanges(), 0);

    std::vector<sim::Bytes> writes;
    for (const auto& packet : program.printer->ReceivedCommands()) {
        // Only packets longer than six bytes with these three bytes at offsets 4 to 6 count as
        // writes; all others are dropped.
        if (packet.size() > 6 && packet[4] == 0xE0 && packet[5] == 0xB2 && packet[6] == 0x03)
            writes.push_back(packet);
    }
    // Each write as the exchange composes it; the printer may see them in any order.
    auto strip = [](std::vector<sim::Bytes> packets) {
        for (auto& p : packets)
            p.erase(p.begin(), p.begin() + 4);  // start byte, length, flags
        std::sort(packets.begin(), packets.end());
        return packets;
    };
    QCOMPARE(strip(writes), strip(expected));

    // Read again: the forms show what the printer now holds.
    for (const Store& edit : edits) {
        // After Apply the document holds the values the printer reports, compared without regard
        // to case under the name ModelName gives.
        QCOMPARE(QString::fromStdString(
                     exchange::UpperAscii(doc.currentValues[doc.ModelName(edit.name)])),
                 QString::fromStdString(exchange::UpperAscii(edit.value)));
    }
    QVERIFY(doc.pendingChanges.empty());
    auto finishing = OpenForm(program, 5);
    // The copies edit from Act typed "12", so the reopened form must show it.
    QCOMPARE(Widget<QLineEdit>(*finishing, 1341)->text(), QStringLiteral("12"));
}

void FormsTest::picturesOfEveryForm() {
    // The folder comes from a build-time define and is created when missing.
    const QString folder = QStringLiteral(NALO_SCREENSHOT_DIR);
    QVERIFY(QDir().mkpath(folder));
    for (const auto& [name, file] : {std::pair{"corvane", kCorvane}, std::pair{"arvo", kArvo}}) {
        Program program(file, Program::Port::Usb);
        QVERIFY2(program.ok, program.error.c_str());
        for (int viewId = 1; viewId <= kViewCount; ++viewId) {
            auto form = OpenForm(program, viewId);
            // Each picture is named after the form and the model, such as "<form>-corvane.png".
            const QString path =
                QStringLiteral("%1/%2-%3.png").arg(folder, form->objectName(), QLatin1String(name));
            // The whole page, as a pane at least the template's size shows it.
            QWidget* page = form->findChild<QScrollArea*>()->widget();
            QCOMPARE(page->size(), form->sizeHint());
            QVERIFY2(page->grab().save(path), qPrintable(path));
            // Every caption fits its control.
            for (QLabel* label : form->findChildren<QLabel*>()) {
                // One pixel of slack allows for rounding between the size hint and the laid-out
                // width.
                QVERIFY2(label->sizeHint().width() <= label->width() + 1,
                         qPrintable(Where(*form, label->objectName().mid(1).toInt())));
            }
            for (QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
                // Tool buttons, the spin arrows, are skipped because they draw no caption.
                if (qobject_cast<QToolButton*>(button) == nullptr)
                    QVERIFY2(button->sizeHint().width() <= button->width() + 1,
                             qPrintable(Where(*form, button->objectName().mid(1).toInt())));
            }
        }
    }
}

void FormsTest::checkBoxesOfAFormStandInOneColumn() {
    // The boxes stand at the right end of their check boxes: one right edge per form puts them in
    // one column, and no box may sit under the number field of its row.
    for (const std::string& file : {kCorvane, kArvo}) {
        Program program(file, Program::Port::Usb);
        QVERIFY2(program.ok, program.error.c_str());
        for (int viewId = 1; viewId <= kViewCount; ++viewId) {
            auto form = OpenForm(program, viewId);
            const QList<QCheckBox*> boxes = form->findChildren<QCheckBox*>();
            if (boxes.isEmpty())
                continue;
            // The first box's right edge is the reference that every other box on the form must
            // share.
            const int right = boxes.first()->geometry().right();
            for (QCheckBox* box : boxes) {
                const QString where = Where(*form, box->objectName().mid(1).toInt());
                QVERIFY2(box->geometry().right() == right, qPrintable(where));
                // Every line edit on the form is checked, not just the one in the box's row.
                for (QLineEdit* field : form->findChildren<QLineEdit*>()) {
                    if (field->geometry().intersects(box->geometry()))
                        QFAIL(qPrintable(where + QStringLiteral(" under ") + field->objectName()));
                }
            }
        }
    }
}

void FormsTest::accessibilityNamesEveryListFieldAndArrow() {
    // What a screen reader gets: on Linux a drop-down list's name is its current entry, so its
    // label must reach it as a label relation; the spin arrows draw no text and need names.
    for (const std::string& file : {kCorvane, kArvo}) {
        Program program(file, Program::Port::Usb);
        QVERIFY2(program.ok, program.error.c_str());
        for (int viewId = 1; viewId <= kViewCount; ++viewId) {
            auto form = OpenForm(program, viewId);
            for (const auto& control : form->Model().Definition().controls) {
                // Only lists and text or number fields must reach their label through a relation.
                const bool labelled = control.kind == ControlKind::DropDownList ||
                                      control.kind == ControlKind::TextField ||
                                      control.kind == ControlKind::NumberField;
                // A labelId of 0 means the control has no label to link.
                if (!labelled || control.labelId == 0)
                    continue;
                QAccessibleInterface* widget =
                    QAccessible::queryAccessibleInterface(form->Control(control.id));
                QAccessibleInterface* label =
                    QAccessible::queryAccessibleInterface(form->Control(control.labelId));
                QVERIFY(widget != nullptr && label != nullptr);
                bool found = false;
                // Looks for the label among the widget's Label relations; any match passes.
                for (const auto& [other, relation] : widget->relations(QAccessible::Label))
                    found = found || other == label;
                QVERIFY2(found, qPrintable(Where(*form, control.id)));
            }
            // The tool buttons are spin arrows; the parent's object name gives the control id for
            // the failure message.
            for (QToolButton* arrow : form->findChildren<QToolButton*>()) {
                QAccessibleInterface* button = QAccessible::queryAccessibleInterface(arrow);
                QVERIFY2(
                    button != nullptr && !button->text(QAccessible::Name).isEmpty(),
                    qPrintable(Where(*form, arrow->parentWidget()->objectName().mid(1).toInt())));
            }
        }
    }
}

// Creates the QApplication and runs the slots. The moc include is needed because a Q_OBJECT class
// is defined in this source file.
QTEST_MAIN(FormsTest)
#include "FormsTest.moc"
