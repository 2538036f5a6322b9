// The setting-form model over documents of both shipped models, with values read back from a USB
// printer and not read back from a parallel port: every control's state against what the form
// helpers prescribe, the model rules, the store sequences, and the one item checker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "ScriptedUi.h"
#include "VirtualMachineFixture.h"
#include "app/PrinterDoc.h"
#include "app/SettingsApp.h"
#include "app/forms/FormHelpers.h"
#include "app/forms/FormModel.h"
#include "app/forms/SettingItems.h"
#include "model/SettingRecords.h"
#include "model/StringTable.h"

namespace nalo::app::testing {
namespace {

using namespace nalo::app::forms;

// Compares byte by byte, ignoring ASCII letter case. Strings of different length never match.
bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Before gives a key up to its first colon, or the whole key when there is none. After gives what
// follows the colon, or empty when there is none. For example, "PAPER.SOURCE:TRAY1" splits into
// PAPER.SOURCE and TRAY1.
std::string Before(const std::string& key) {
    return key.substr(0, key.find(':'));
}
std::string After(const std::string& key) {
    const size_t colon = key.find(':');
    return colon == std::string::npos ? "" : key.substr(colon + 1);
}

// One parameter of EveryFormTest: label names the instance, and model is handed to Usb or Lpt.
struct Machine {
    const char* label;
    const std::string* model;
    bool usb;  // USB: values read back; parallel port: not read back
};

class FormDocTest : public VirtualMachineTest {
  protected:
    // Boots one printer of the model, on USB with serial SN1 or on the parallel port. It answers
    // the first start-up notice unticked and requires InitInstance to succeed. connectionMode must
    // then be 0 for USB and 1 for the parallel port.
    void Start(const std::string& model, bool usb) {
        sim::VirtualMachineDescription machine;
        if (usb)
            machine.usb.push_back(Usb(model, "SN1"));
        else
            machine.parallel.push_back(Lpt(model));
        Boot(machine);
        ui_.noticeTicked = {false};
        app_ = std::make_unique<CSettingsApp>(ui_);
        ASSERT_TRUE(app_->InitInstance());
        doc_ = app_->Document();
        ASSERT_EQ(doc_->connectionMode, usb ? 0 : 1);
    }
    // Returns the document's current value of name, or empty when it has none.
    std::string Cur(const std::string& name) const {
        const auto it = doc_->currentValues.find(name);
        return it == doc_->currentValues.end() ? "" : it->second;
    }
    // Creates the form model of view and loads it from the document at once, as a form does when
    // it is made.
    std::unique_ptr<FormModel> Loaded(int view) {
        auto form = FormModel::Create(*doc_, view);
        form->Update();
        return form;
    }
    ScriptedUi ui_;
    std::unique_ptr<CSettingsApp> app_;
    CPrinterDoc* doc_ = nullptr;
};

// What the form helpers prescribe for one binding, written out from the document directly.
void ExpectBindingState(const CPrinterDoc& doc, const FormModel& form, const FormBinding& b,
                        const std::string& where) {
    const auto& defs = doc.definitions;
    auto cur = [&doc](const std::string& name) {
        const auto it = doc.currentValues.find(name);
        return it == doc.currentValues.end() ? std::string() : it->second;
    };
    // State(id) is dereferenced directly, so every id a binding names must be a control of the
    // form.
    auto st = [&form](int id) { return *form.State(id); };
    const bool arvo3320 = doc.driverName == "Arvo Laser Printer 3320";
    SCOPED_TRACE(where + " " + b.section);
    switch (b.kind) {
        case BindingKind::List: {
            const auto& list = *defs.List(b.section);
            const ControlState s = st(b.listId);
            std::vector<std::string> keys;
            // An entry is expected when the printer's supported text for the entry's name contains
            // the part after its colon. On a parallel port (connectionMode 1), where nothing is
            // read back, every entry is expected. For example, with supported text
            // "TRAY1,MPFEEDER" the key PAPER.SOURCE:TRAY1 is kept.
            for (size_t i = 0; i < list.Count(); ++i) {
                const auto it = doc.supportedValues.find(Before(list.Key(i)));
                const std::string choices = it == doc.supportedValues.end() ? "" : it->second;
                if (doc.connectionMode == 1 ||
                    choices.find(After(list.Key(i))) != std::string::npos)
                    keys.push_back(list.Key(i));
            }
            ASSERT_EQ(s.entries.size(), keys.size());
            // found is the first expected entry whose key equals name:current value, ignoring
            // case, or -1 when no entry matches. name is taken from the list's first key.
            int found = -1;
            const std::string name = list.Count() ? Before(list.Key(0)) : "";
            for (size_t i = 0; i < keys.size(); ++i) {
                EXPECT_EQ(s.entries[i].key, keys[i]);
                if (found < 0 && SameText(keys[i], name + ":" + cur(name)))
                    found = static_cast<int>(i);
            }
            // On view 6 the eco and quiet mode lists are hidden for drivers that
            // HidesEcoAndQuietMode names.
            const bool hidden =
                form.Definition().viewId == 6 &&
                (std::string(b.section) == "Ecomode" || std::string(b.section) == "Quietmode") &&
                HidesEcoAndQuietMode(doc.driverName);
            // For the arvo3320 driver name the duplex-bind list is disabled with nothing selected,
            // whatever the current value.
            if (SameText(name, "Finish.DuplexBind") && arvo3320) {
                EXPECT_FALSE(s.enabled);
                EXPECT_EQ(s.selected, -1);
            } else {
                EXPECT_EQ(s.selected, found);
                // Otherwise the list is enabled only when the current value has an entry and the
                // list is not hidden. A hidden list is therefore also disabled.
                EXPECT_EQ(s.enabled, found >= 0 && !hidden);
            }
            EXPECT_EQ(s.visible, !hidden);
            break;
        }
        case BindingKind::Toggle: {
            const auto& t = *defs.Toggle(b.section);
            const ControlState s = st(b.checkBoxId);
            // A toggle's name comes from its first key. An empty name leaves the box disabled and
            // unchecked.
            const std::string name = Before(t.keys[0]);
            // Advanced status is disabled on a port named LPT read back over a two-way link
            // (connectionMode 0), and duplex is disabled for arvo3320. Under either rule the check
            // mark is not tested, because the form leaves it as the template made it.
            const bool lptRule = SameText(name, "Parallel.AdvancedStatus") &&
                                 doc.portName.find("LPT") != std::string::npos &&
                                 doc.connectionMode == 0;
            const bool duplexRule = SameText(name, "Finish.Duplex") && arvo3320;
            EXPECT_EQ(s.enabled, !name.empty() && !lptRule && !duplexRule);
            if (!lptRule && !duplexRule) {
                // Checked means the current value is anything but the first key's value. For
                // example, with a first key "X:OFF" and current value ON the box is checked.
                EXPECT_EQ(s.checked, !name.empty() && !SameText(t.keys[0], name + ":" + cur(name)));
            }
            break;
        }
        case BindingKind::Text: {
            const auto& t = *defs.Text(b.section);
            // The field shows the current value as stored and carries the record's maximum length.
            EXPECT_EQ(st(b.fieldId).text, cur(t.name));
            EXPECT_EQ(st(b.fieldId).maxLength, t.maxLength);
            break;
        }
        case BindingKind::Number: {
            const auto& r = *defs.Range(b.section);
            // The shown number is atoi of the current value, which gives 0 when the value is
            // missing or not a number. Toner darkness read back over USB adds one, and the result
            // is clamped to the range. For example, a current 7 in a range ending at 10 shows 8.
            int shown = std::atoi(cur(r.name).c_str());
            if (r.name == "QUALITY.TONERDARKNESS" && doc.connectionMode == 0)
                ++shown;
            shown = std::clamp(shown, r.minVal, r.maxVal);
            EXPECT_EQ(st(b.spinId).rangeMin, r.minVal);
            EXPECT_EQ(st(b.spinId).rangeMax, r.maxVal);
            EXPECT_EQ(st(b.spinId).position, shown);
            EXPECT_EQ(st(b.fieldId).text, std::to_string(shown));
            break;
        }
        case BindingKind::SwitchedNumber: {
            const auto& v = *defs.RangeValue(b.section);
            // A value equal to the record's value, ignoring case, means off. Then the box is
            // unchecked, field and spin are disabled, and the field shows the range minimum
            // instead of a number.
            const bool off = SameText(cur(v.name), v.value);
            EXPECT_EQ(st(b.checkBoxId).checked, !off);
            // The template creates field and spin disabled; only an "on" value enables them.
            EXPECT_EQ(st(b.fieldId).enabled, !off);
            EXPECT_EQ(st(b.spinId).enabled, !off);
            EXPECT_EQ(st(b.fieldId).text,
                      std::to_string(off ? v.minVal : std::atoi(cur(v.name).c_str())));
            break;
        }
        case BindingKind::AutoNumber: {
            const auto& c = *defs.RangeChoice(b.section);
            // The first choice means automatic. Then the auto radio is checked and the number
            // radio is not, and field and spin are disabled.
            const bool isAuto = SameText(cur(c.name), c.choices[0]);
            EXPECT_EQ(st(b.autoRadioId).checked, isAuto);
            EXPECT_EQ(st(b.numberRadioId).checked, !isAuto);
            EXPECT_EQ(st(b.fieldId).enabled, !isAuto);
            EXPECT_EQ(st(b.spinId).enabled, !isAuto);
            break;
        }
        case BindingKind::Assignment: {
            const auto& c = *defs.RangeChoice(b.section);
            // Ignoring case, the first choice is none and the second is off. None also disables
            // the off radio, and only a number enables the field.
            const bool none = SameText(cur(c.name), c.choices[0]);
            const bool off = !none && SameText(cur(c.name), c.choices[1]);
            EXPECT_FALSE(st(b.noneRadioId).enabled);  // shown, never chosen
            EXPECT_EQ(st(b.noneRadioId).checked, none);
            EXPECT_EQ(st(b.offRadioId).checked, off);
            EXPECT_EQ(st(b.numberRadioId).checked, !none && !off);
            EXPECT_EQ(st(b.offRadioId).enabled, !none);
            EXPECT_EQ(st(b.fieldId).enabled, !none && !off);
            break;
        }
    }
}

// Runs once for each Machine value below: each model on USB and on the parallel port.
class EveryFormTest : public FormDocTest, public ::testing::WithParamInterface<Machine> {};

TEST_P(EveryFormTest, EveryControlShowsWhatTheHelpersPrescribe) {
    ASSERT_NO_FATAL_FAILURE(Start(*GetParam().model, GetParam().usb));
    // The form table holds 13 forms.
    ASSERT_EQ(FormTable().size(), 13u);
    // Once as read, once with values that move every binding to another branch of its helper.
    for (int round = 0; round < 2; ++round) {
        // The second round writes values that reach branches the read values may miss. These are
        // none and off tray assignments, a numbered assignment, an automatic USB buffer, a numeric
        // parallel buffer, a paper source with no entry, and 15 for every SETUP value that was
        // OFF.
        if (round == 1) {
            doc_->currentValues["PCL.ASSIGNTRAY1"] = "NONE";
            doc_->currentValues["PCL.ASSIGNTRAY2"] = "OFF";
            doc_->currentValues["PCL.ASSIGNMANPAPER"] = "7";
            doc_->currentValues["USB.BUFFER"] = "AUTO";
            doc_->currentValues["PARALLEL.BUFFER"] = "64";
            doc_->currentValues["PAPER.SOURCE"] = "NOSUCHVALUE";
            for (auto& [name, value] : doc_->currentValues) {
                if (name.rfind("SETUP.", 0) == 0 && value == "OFF")
                    value = "15";
            }
        }
        for (const FormDefinition& def : FormTable()) {
            auto form = FormModel::Create(*doc_, def.viewId);
            form->Update();
            // There is one state per template control, whether or not a binding covers it.
            ASSERT_EQ(form->States().size(), def.controls.size());
            for (const FormBinding& b : def.bindings)
                ExpectBindingState(*doc_, *form, b, GetParam().label);
        }
        // Update only reads, so neither round may mark the document modified or queue a change.
        EXPECT_FALSE(doc_->IsModified()) << "loading never marks the document modified";
        EXPECT_TRUE(doc_->pendingChanges.empty());
    }
}

// The name generator reports each instance under its label.
INSTANTIATE_TEST_SUITE_P(ShippedModels, EveryFormTest,
                         ::testing::Values(Machine{"CorvaneUsb", &kCorvaneModel, true},
                                           Machine{"CorvaneLpt", &kCorvaneModel, false},
                                           Machine{"ArvoUsb", &kArvoModel, true},
                                           Machine{"ArvoLpt", &kArvoModel, false}),
                         [](const auto& info) { return std::string(info.param.label); });

// Checks the static form table against the form templates and the setting catalogue, without
// booting a machine.
TEST(FormTableTest, MatchesTheTemplatesAndGivesEveryControlItsPlace) {
    std::set<std::string> sections;
    for (const FormDefinition& def : FormTable()) {
        const model::FormTemplate* t = model::FindFormTemplate(def.viewId);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(def.templateId, t->templateId);
        EXPECT_EQ(def.headerId, t->headerControlId);
        std::set<int> ids;
        for (const FormControl& c : def.controls) {
            // Control ids are unique within a form. Every rect has a positive width and ends
            // inside the form, and every control with a caption has non-empty text.
            EXPECT_TRUE(ids.insert(c.id).second) << def.formClass << " repeats " << c.id;
            // Every control lies inside the form.
            EXPECT_GT(c.rect.width, 0) << c.id;
            EXPECT_LE(c.rect.x + c.rect.width, def.width) << def.formClass << " " << c.id;
            EXPECT_LE(c.rect.y + c.rect.height, def.height) << def.formClass << " " << c.id;
            if (c.hasCaption) {
                EXPECT_FALSE(ControlCaption(c).empty()) << def.formClass << " " << c.id;
            }
        }
        for (const FormBinding& b : def.bindings) {
            // Across all forms a section has at most one binding, and each binding's main control
            // exists on its form.
            EXPECT_TRUE(sections.insert(b.section).second) << b.section;
            EXPECT_NE(def.FindControl(b.MainControlId()), nullptr) << b.section;
        }
    }
    // Every catalogue section has its form, but the four that no form shows.
    std::set<std::string> offForm;
    // Collects the catalogue sections that no form binds; exactly four are expected.
    for (const auto& entry : model::SettingCatalogue()) {
        if (!sections.count(entry.section))
            offForm.insert(entry.section);
    }
    EXPECT_EQ(offForm, (std::set<std::string>{"EnergyConserve", "Mode1", "Mode2", "PQET"}));
    // The grid: label and list columns, the header strip, number fields with the spin attached.
    const FormDefinition& paper = *FindForm(1);
    // On the paper form (view 1) the label column starts at x 31 with width 125 and the list
    // column at x 161 with width 135. Two rows lie 16 apart, and control 1314 sits at y 10.
    EXPECT_EQ(paper.FindControl(1028)->rect.x, 31);
    EXPECT_EQ(paper.FindControl(1028)->rect.width, 125);
    EXPECT_EQ(paper.FindControl(1029)->rect.x, 161);
    EXPECT_EQ(paper.FindControl(1029)->rect.width, 135);
    EXPECT_EQ(paper.FindControl(1031)->rect.y - paper.FindControl(1029)->rect.y, 16);
    EXPECT_EQ(paper.FindControl(1314)->rect.y, 10);
    // On view 5 the copies field is 45 wide, and its spin starts at the field's right edge (x +
    // 45). The field is a number edit limited to 3 characters.
    const FormControl& copies = *FindForm(5)->FindControl(1341);
    EXPECT_EQ(copies.rect.width, 45);
    EXPECT_EQ(FindForm(5)->FindControl(1342)->rect.x, copies.rect.x + 45);
    EXPECT_TRUE(copies.numberEdit);
    EXPECT_EQ(copies.maxLength, 3);
    // The toner field on view 12 is read-only. Control 1292 on view 6 is created disabled and
    // takes at most 5 characters.
    EXPECT_TRUE(FindForm(12)->FindControl(1351)->readOnly);
    EXPECT_TRUE(FindForm(6)->FindControl(1292)->createdDisabled);
    EXPECT_EQ(FindForm(6)->FindControl(1292)->maxLength, 5);
    // Shared help texts, and no tip for lists, fields and spins.
    struct {
        // Each row gives a view, a control and the expected helpTextId. A control may share
        // another control's text or use its own id, as 1028 does, and 0 means no tip, as for 1029
        // and view 8's 1253.
        int view, control, help;
    } const help[] = {{13, 1371, 1370}, {3, 1099, 1097},  {4, 1147, 1133}, {2, 1169, 1168},
                      {2, 1155, 1154},  {1, 1330, 1328},  {1, 1361, 1329}, {8, 1246, 1204},
                      {10, 1399, 1407}, {11, 1397, 1403}, {1, 1028, 1028}, {1, 1029, 0},
                      {8, 1253, 0}};
    for (const auto& h : help)
        EXPECT_EQ(FindForm(h.view)->FindControl(h.control)->helpTextId, h.help) << h.control;
    // Tray1PapSize's caption joins two parts with " > ", while AssignTray1's caption has a single
    // part.
    EXPECT_EQ(BindingCaption(*paper.FindBinding("Tray1PapSize")), "送紙匣 1 > 紙張尺寸");
    EXPECT_EQ(BindingCaption(*FindForm(8)->FindBinding("AssignTray1")), "指定送紙匣 1");
}

// Each model rule is checked through the rule the state records, as well as through its enabled or
// visible flag.
TEST_F(FormDocTest, ModelRulesForDriversPortsAndEnergyConserve) {
    ASSERT_NO_FATAL_FAILURE(Start(kArvoModel, true));
    // Driver names are set on the document after start-up. Each Loaded call creates a fresh form,
    // so the form sees the new name.
    doc_->driverName = "Arvo Laser Printer 3320";
    auto finishing = Loaded(5);
    EXPECT_EQ(finishing->State(1355)->rule, StateRule::DuplexDriver);
    EXPECT_FALSE(finishing->State(1355)->enabled);
    EXPECT_EQ(finishing->State(1034)->rule, StateRule::DuplexDriver);
    auto setup = Loaded(6);
    for (int id : {1253, 1255, 1273, 1271}) {
        EXPECT_FALSE(setup->State(id)->visible) << id;
        EXPECT_EQ(setup->State(id)->rule, StateRule::EcoQuietDriver);
    }
    // With the dn driver name both duplex controls are enabled again, while the eco and quiet
    // controls stay hidden. A third driver name shows them.
    doc_->driverName = "Arvo Laser Printer 3320dn";
    finishing = Loaded(5);
    EXPECT_TRUE(finishing->State(1355)->enabled);
    EXPECT_TRUE(finishing->State(1034)->enabled);
    EXPECT_FALSE(Loaded(6)->State(1255)->visible) << "hidden for 3320dn too";
    doc_->driverName = "Corvane Q380";
    EXPECT_TRUE(Loaded(6)->State(1255)->visible);

    // Advanced status: disabled on a two-way LPT link, check mark kept; enabled on USB.
    doc_->currentValues["PARALLEL.ADVANCEDSTATUS"] = "ON";
    // A port name containing LPT on a link that reads values back (connectionMode 0) disables
    // advanced status. The box stays unchecked even though the value is ON.
    doc_->portName = "LPT1";
    auto parallel = Loaded(10);
    EXPECT_FALSE(parallel->State(1070)->enabled);
    EXPECT_EQ(parallel->State(1070)->rule, StateRule::AdvancedStatusOnLpt);
    EXPECT_FALSE(parallel->State(1070)->checked) << "the template's check mark is not touched";
    doc_->portName = "USB001";
    EXPECT_TRUE(Loaded(10)->State(1070)->enabled);

    // Energy Conserve not at its first value disables the power-saver box, even with its timer on.
    const auto& ec = *doc_->definitions.Toggle("EnergyConserve");
    // EnergyConserve's current value is set to its second key's value. This disables the
    // power-saver box (1265) but not its field (1266), which the switched-number load enabled
    // because the timer value 30 is on.
    const std::string ecName = Before(ec.keys[0]);
    doc_->currentValues[ecName] = After(ec.keys[1]);
    doc_->currentValues["SETUP.POWERSAVER"] = "30";
    setup = Loaded(6);
    EXPECT_FALSE(setup->State(1265)->enabled);
    EXPECT_EQ(setup->State(1265)->rule, StateRule::EnergyConserve);
    EXPECT_TRUE(setup->State(1266)->enabled) << "the field keeps what ShowSwitchedNumber gave it";
    // Back at the first key's value, the box is enabled again.
    doc_->currentValues[ecName] = After(ec.keys[0]);
    EXPECT_TRUE(Loaded(6)->State(1265)->enabled);

    // A current value containing "Unsupported" leaves the list's enabled state as it was.
    doc_->currentValues["PAPER.SOURCE"] = "TRAY1";
    // The list starts out enabled on TRAY1.
    auto paper = Loaded(1);
    ASSERT_TRUE(paper->State(1029)->enabled);
    // An entry and a supported value named Unsupported are added. With Unsupported as the current
    // value, Update keeps the list enabled and records the UnsupportedValue rule.
    doc_->supportedValues["PAPER.SOURCE"] += ",Unsupported";
    doc_->definitions.lists[0].texts.push_back("PAPER.SOURCE:Unsupported");
    doc_->definitions.lists[0].texts.push_back("?");
    doc_->currentValues["PAPER.SOURCE"] = "Unsupported";
    paper->Update();
    EXPECT_TRUE(paper->State(1029)->enabled);
    EXPECT_EQ(paper->State(1029)->rule, StateRule::UnsupportedValue);
}

// On USB a stored 7 shows as 8. StepSpin takes the new shown position and stores one less, so 9
// stores 8. 99 is clamped to the top, 10, and stores 9. Stepping to 11 then leaves 10 shown, so
// the call returns false.
TEST_F(FormDocTest, TonerDarknessShowsPlusOneAndStoresMinusOne) {
    ASSERT_NO_FATAL_FAILURE(Start(kCorvaneModel, true));
    doc_->currentValues["QUALITY.TONERDARKNESS"] = "7";
    auto quality = Loaded(12);
    EXPECT_EQ(quality->State(1351)->text, "8");
    EXPECT_FALSE(quality->ChangeText(1351, "5")) << "the toner field is read-only";
    EXPECT_TRUE(quality->StepSpin(1353, 9));
    EXPECT_EQ(doc_->currentValues["QUALITY.TONERDARKNESS"], "8");
    EXPECT_EQ(doc_->pendingChanges["QUALITY.TONERDARKNESS"], "8");
    EXPECT_TRUE(doc_->IsModified());
    EXPECT_TRUE(quality->StepSpin(1353, 99)) << "clamped to the top of the range";
    EXPECT_EQ(quality->State(1351)->text, "10");
    EXPECT_FALSE(quality->StepSpin(1353, 11)) << "at the top the field does not change";
    EXPECT_EQ(doc_->pendingChanges["QUALITY.TONERDARKNESS"], "9");
}

TEST_F(FormDocTest, StoresPutOneValueInBothTablesAndMarkTheDocumentModified) {
    // On the parallel port nothing is read back, so every list entry is shown.
    ASSERT_NO_FATAL_FAILURE(Start(kCorvaneModel, false));
    auto paper = Loaded(1);
    const ControlState& source = *paper->State(1029);
    ASSERT_GE(source.entries.size(), 2u);
    // other picks an entry that is not the current one, so selecting it is a real change.
    const int other = source.selected == 0 ? 1 : 0;
    EXPECT_FALSE(doc_->IsModified());
    // One selection writes the same value into currentValues and pendingChanges, marks the
    // document modified and enables Undo.
    EXPECT_TRUE(paper->SelectEntry(1029, other));
    EXPECT_TRUE(doc_->IsModified());
    EXPECT_TRUE(ui_.IsCommandEnabled(cmd::kUndo));
    const std::string value = After(source.entries[static_cast<size_t>(other)].key);
    EXPECT_EQ(doc_->currentValues["PAPER.SOURCE"], value);
    ASSERT_EQ(doc_->pendingChanges.size(), 1u);
    EXPECT_EQ(doc_->pendingChanges["PAPER.SOURCE"], value);
    // An index past the entries and an id that is not on the form are both refused.
    EXPECT_FALSE(paper->SelectEntry(1029, 99));
    EXPECT_FALSE(paper->SelectEntry(1031 + 1000, 0));

    // An update after undo leaves the document unmodified and the form showing the old value.
    doc_->UndoChanges();
    // After UndoChanges, an Update reloads the old selection without modifying the document.
    paper->Update();
    EXPECT_FALSE(doc_->IsModified());
    EXPECT_NE(paper->State(1029)->selected, other);

    // Toggle: unchecked stores key [0], checked key [1].
    auto finishing = Loaded(5);
    // Checking the duplex toggle stores the name and value of its second key, and unchecking
    // stores those of its first key.
    const auto& duplex = *doc_->definitions.Toggle("Duplex");
    EXPECT_TRUE(finishing->ClickCheckBox(1355, true));
    EXPECT_EQ(doc_->pendingChanges[Before(duplex.keys[1])], After(duplex.keys[1]));
    EXPECT_TRUE(finishing->ClickCheckBox(1355, false));
    EXPECT_EQ(doc_->pendingChanges[Before(duplex.keys[0])], After(duplex.keys[0]));

    // Copies: typed text stored as typed, even beyond the spin's range; the field's rules hold.
    EXPECT_TRUE(finishing->ChangeText(1341, "5"));
    EXPECT_EQ(doc_->pendingChanges["FINISH.COPIES"], "5");
    // ChangeText refuses text longer than the field's 3 characters or containing a non-digit,
    // leaving the stored 5 in place.
    EXPECT_FALSE(finishing->ChangeText(1341, "1234")) << "three characters at most";
    EXPECT_FALSE(finishing->ChangeText(1341, "1a"));
    EXPECT_EQ(doc_->pendingChanges["FINISH.COPIES"], "5");

    // Custom names: limited to the record's length, control characters refused.
    auto custom = Loaded(2);
    // For Cust1Name, text of exactly the record's maxLength is accepted, while one character more,
    // or a newline, is refused.
    const int limit = doc_->definitions.Text("Cust1Name")->maxLength;
    EXPECT_TRUE(custom->ChangeText(1162, std::string(static_cast<size_t>(limit), 'A')));
    EXPECT_FALSE(custom->ChangeText(1162, std::string(static_cast<size_t>(limit) + 1, 'A')));
    EXPECT_FALSE(custom->ChangeText(1162, "A\nB"));
    EXPECT_EQ(doc_->pendingChanges["PAPER.CUSTOM1NAME"],
              std::string(static_cast<size_t>(limit), 'A'));
}

TEST_F(FormDocTest, SwitchedNumbersBuffersAndTrayAssignments) {
    ASSERT_NO_FATAL_FAILURE(Start(kCorvaneModel, false));
    const auto& timer = *doc_->definitions.RangeValue("PrtTimeout");
    // Setting the timer's current value to the record's off value loads the box unchecked and the
    // field disabled, showing the range minimum.
    doc_->currentValues[timer.name] = timer.value;
    auto setup = Loaded(6);
    EXPECT_FALSE(setup->State(1272)->checked);
    EXPECT_FALSE(setup->State(1274)->enabled);
    EXPECT_EQ(setup->State(1274)->text, std::to_string(timer.minVal));
    EXPECT_FALSE(setup->ChangeText(1274, "20")) << "disabled while the box is unchecked";
    // Checking the box enables field and spin and stores the number shown at once.
    EXPECT_TRUE(setup->ClickCheckBox(1272, true));
    EXPECT_TRUE(setup->State(1274)->enabled);
    EXPECT_EQ(doc_->pendingChanges[timer.name], std::to_string(timer.minVal));
    EXPECT_TRUE(setup->ChangeText(1274, "20"));
    EXPECT_EQ(doc_->pendingChanges[timer.name], "20");
    // Unchecking stores the record's off value and disables field and spin again.
    EXPECT_TRUE(setup->ClickCheckBox(1272, false));
    EXPECT_FALSE(setup->State(1274)->enabled);
    EXPECT_EQ(doc_->pendingChanges[timer.name], timer.value);
    // A reload that turns the timer off unchecks the box but leaves field and spin as they were.
    setup->ClickCheckBox(1272, true);
    doc_->currentValues[timer.name] = timer.value;
    setup->Update();
    EXPECT_FALSE(setup->State(1272)->checked);
    EXPECT_TRUE(setup->State(1274)->enabled);

    // Buffer: auto, then a number, then auto again.
    const auto& buffer = *doc_->definitions.RangeChoice("UsbBuffer");
    // choices[0] is the automatic value. While it is current the field is disabled and StepSpin is
    // refused.
    doc_->currentValues[buffer.name] = buffer.choices[0];
    auto usb = Loaded(11);
    EXPECT_TRUE(usb->State(1397)->checked);
    EXPECT_FALSE(usb->State(1414)->enabled);
    EXPECT_FALSE(usb->StepSpin(1416, buffer.minVal + 1)) << "spin disabled at auto";
    // Choosing the number radio enables the field and stores the range minimum at once. Choosing
    // auto again stores choices[0] and unchecks the number radio.
    EXPECT_TRUE(usb->ClickRadio(1412));
    EXPECT_TRUE(usb->State(1414)->enabled);
    EXPECT_EQ(doc_->pendingChanges[buffer.name], std::to_string(buffer.minVal));
    EXPECT_TRUE(usb->StepSpin(1416, buffer.minVal + 1));
    EXPECT_EQ(doc_->pendingChanges[buffer.name], std::to_string(buffer.minVal + 1));
    EXPECT_TRUE(usb->ClickRadio(1397));
    EXPECT_FALSE(usb->State(1414)->enabled);
    EXPECT_FALSE(usb->State(1412)->checked);
    EXPECT_EQ(doc_->pendingChanges[buffer.name], buffer.choices[0]);

    // Tray assignments: none can be shown, never chosen; off and number can.
    const auto& tray = *doc_->definitions.RangeChoice("AssignTray1");
    // While the current value is none (choices[0]), every radio click on the renumber form is
    // refused.
    doc_->currentValues[tray.name] = tray.choices[0];
    auto renumber = Loaded(8);
    for (int id : {1204, 1205, 1206})
        EXPECT_FALSE(renumber->ClickRadio(id)) << id;
    doc_->currentValues[tray.name] = tray.choices[1];
    renumber->Update();
    EXPECT_FALSE(renumber->State(1205)->enabled) << "the none branch disabled it for this form";
    // Only a freshly created form shows off checked and clickable.
    renumber = Loaded(8);
    EXPECT_TRUE(renumber->State(1205)->checked);
    // From off, the number radio and a spin step store the number. Going back to off stores
    // choices[1] and disables 1209.
    EXPECT_TRUE(renumber->ClickRadio(1206));
    EXPECT_TRUE(renumber->StepSpin(1210, tray.minVal + 2));
    EXPECT_EQ(doc_->pendingChanges[tray.name], std::to_string(tray.minVal + 2));
    EXPECT_TRUE(renumber->ClickRadio(1205));
    EXPECT_FALSE(renumber->State(1209)->enabled);
    EXPECT_EQ(doc_->pendingChanges[tray.name], tray.choices[1]);
}

// An item splits at whichever of "=" or ":" comes first, so the value may contain the other. An
// empty value is allowed. An empty name or a missing separator is refused, and the error quotes
// the item.
TEST(SettingItemGrammarTest, SplitsAtTheFirstSeparator) {
    struct {
        const char* text;
        const char* name;  // nullptr: refused
        const char* value;
    } const cases[] = {
        {"PAPER.SOURCE=TRAY1", "PAPER.SOURCE", "TRAY1"},
        {"PAPER.SOURCE:TRAY1", "PAPER.SOURCE", "TRAY1"},
        {"A=B:C", "A", "B:C"},
        {"A:B=C", "A", "B=C"},
        {"A=", "A", ""},
        {"=B", nullptr, nullptr},
        {"NOSEPARATOR", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SettingItem item;
        std::string error;
        const bool ok = ParseSettingItem(c.text, item, error);
        EXPECT_EQ(ok, c.name != nullptr) << c.text;
        if (ok) {
            EXPECT_EQ(item.name, c.name);
            EXPECT_EQ(item.value, c.value);
        } else {
            EXPECT_NE(error.find(c.text), std::string::npos) << error;
        }
    }
}

// Each item is checked twice: once against the document, and once in ModelOnly scope against the
// definitions alone with empty current and supported tables, as for a command file without a
// printer.
TEST_F(FormDocTest, CheckerAcceptsWhatAFormCanStoreAndSaysWhyNot) {
    ASSERT_NO_FATAL_FAILURE(Start(kCorvaneModel, false));
    // Tray 2's current NONE is what refuses setting it to OFF, and only in Document scope.
    doc_->currentValues["PCL.ASSIGNTRAY2"] = "NONE";
    struct {
        const char* item;
        const char* document;   // stored value, or "!reason fragment"
        const char* modelOnly;  // the same for a command file without a printer
    } const cases[] = {
        {"paper.source=mpfeeder", "MPFEEDER", "MPFEEDER"},
        {"PAPER.SOURCE:TRAY9", "!expects one of", "!expects one of"},
        {"NO.SUCH=1", "!is not a setting", "!is not a setting"},
        {"SETUP.POWERSAVER=off", "OFF", "OFF"},
        {"SETUP.POWERSAVER=241", "!expects a number from", "!expects a number from"},
        {"PCL.ASSIGNTRAY1=NONE", "!never chosen", "NONE"},
        {"PCL.ASSIGNTRAY2=OFF", "!while it is NONE", "OFF"},
        {"USB.BUFFER=auto", "AUTO", "AUTO"},
        {"FINISH.COPIES=007", "7", "7"},
        {"PAPER.CUSTOM1NAME=A\tB", "!control characters", "!control characters"},
        {"PAPER.CUSTOM1NAME=ABCDEFGHIJKLMNOPQ", "!at most", "!at most"},
        {"QUALITY.PQET=on", "ON", "ON"},  // shown on no form: checked as a lone toggle
    };
    // The model-only source points both value tables at one empty table, which lives until the end
    // of the test.
    const FormSource source = FormSource::Of(*doc_);
    FormSource modelOnlySource;
    const TextTable empty;
    modelOnlySource.definitions = &doc_->definitions;
    modelOnlySource.currentValues = &empty;
    modelOnlySource.supportedValues = &empty;
    const FormSource& modelOnly = modelOnlySource;
    // Names and keyword values match ignoring case and are stored upper-case: mpfeeder gives
    // MPFEEDER, off gives OFF. Numbers lose their leading zeros, so 007 gives 7. NONE for a tray
    // assignment is refused in Document scope but accepted in ModelOnly scope.
    for (const auto& c : cases) {
        SettingItem item;
        std::string error;
        ASSERT_TRUE(ParseSettingItem(c.item, item, error));
        for (const auto& [scope, src, want] :
             {std::tuple{CheckScope::Document, &source, c.document},
              std::tuple{CheckScope::ModelOnly, &modelOnly, c.modelOnly}}) {
            CheckedItem out;
            const bool ok = CheckSettingItem(*src, scope, item, out, error);
            // A want starting with "!" expects refusal, and the rest of it must appear in the
            // error text.
            if (want[0] == '!') {
                EXPECT_FALSE(ok) << c.item << " gave " << out.valueText;
                EXPECT_NE(error.find(want + 1), std::string::npos) << c.item << ": " << error;
            } else {
                EXPECT_TRUE(ok) << c.item << ": " << error;
                EXPECT_EQ(out.valueText, want) << c.item;
            }
        }
    }
}

}  // namespace
}  // namespace nalo::app::testing
