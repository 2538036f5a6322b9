// The forms' binding tables and the layout of their controls on the dialog-unit grid.
#include "app/forms/FormTable.h"

#include <initializer_list>
#include <tuple>

#include "model/StringTable.h"

namespace nalo::app::forms {

namespace {

// The grid every form shares: a header strip at the top, then rows 16 units apart with a label
// column and a control column; check boxes start one unit left of the labels.
constexpr DialogRect kHeaderRect{15, 10, 296, 10};
// The first row starts 20 units below the header strip's top edge; each row that ends through End,
// and each of the two rows of a buffer or assignment group, then moves y_ down by kRowPitch.
constexpr int kFirstRowY = 30;
constexpr int kRowPitch = 16;
constexpr int kLabelX = 31;
constexpr int kLabelWidth = 125;
constexpr int kLabelHeight = 8;
// 161 is the label column's right edge (31 + 125 = 156) plus a 5-unit gap, so lists, text fields
// and number fields all start on the same vertical line.
constexpr int kListX = 161;
constexpr int kListWidth = 135;
constexpr int kControlHeight = 12;
// One unit left of kLabelX, so a check box's text lines up with the labels of the rows around it.
constexpr int kCheckBoxX = 30;
constexpr int kCheckBoxWidth = 139;
constexpr int kCheckBoxHeight = 10;
// A number field is 45 wide and its spin sits directly after it: with the field at 161, the spin
// covers 206 to 217.
constexpr int kNumberWidth = 45;
constexpr int kSpinWidth = 11;
constexpr int kUnitWidth = 10;
constexpr int kRadioWidth = 60;
// Used for the number radio, which has no caption, so it is only as wide as the button itself.
constexpr int kUntitledRadioWidth = 12;
// Group boxes frame their rows with a title line above and a margin below.
constexpr int kGroupX = 22;
// Groups span x 22 to 304, which encloses the control column (161 + 135 = 296) with room to spare.
constexpr int kGroupWidth = 282;
// Worked example of a two-row group starting at y 100: the title moves y_ to 112, two rows bring
// it to 144, EndGroup gives the box a height of 144 - 100 + 4 = 48, and the next row starts at
// 150.
constexpr int kGroupTitle = 12;
constexpr int kGroupMargin = 4;
constexpr int kGroupGap = 2;
// Labels sit two units below the top of the row's list or field, so their text lines up.
constexpr int kLabelOffset = 2;

// Kinds whose control text is always shown; radios are not listed here, because a group's number
// radio has no caption and the other radios ask for one through Add's hasCaption argument.
bool HasOwnCaption(ControlKind kind) {
    switch (kind) {
        case ControlKind::Label:
        case ControlKind::GroupBox:
        case ControlKind::CheckBox:
        case ControlKind::UnitLabel:
            return true;
        default:
            return false;
    }
}

// Only controls that carry a caption show a tip: lists, fields and spin controls have ids that
// are no help text (an id of theirs may equal another control's help paragraph, which would be
// the wrong text).
int HelpIdFor(int id, ControlKind kind) {
    // A unit label has a caption but still gets no tip, and the header never takes the focus, so
    // neither needs a help id.
    if (kind == ControlKind::Header || kind == ControlKind::DropDownList ||
        kind == ControlKind::TextField || kind == ControlKind::NumberField ||
        kind == ControlKind::Spin || kind == ControlKind::UnitLabel) {
        return 0;
    }
    // A help id is kept only when the string table really holds text for it; otherwise 0 means "no
    // tip".
    const int helpId = model::HelpTextIdForControl(id);
    return model::FindString(helpId) != nullptr ? helpId : 0;
}

// Builds one form's bindings and controls row by row, placing them on the grid.
class FormBuilder {
  public:
    // Copies the template's identity and size into the form, then puts the header first in
    // controls, so every form's control list starts with its header.
    FormBuilder(const model::FormTemplate& t) {
        form_.viewId = t.viewId;
        form_.formClass = t.formClass;
        form_.templateId = t.templateId;
        form_.width = t.width;
        form_.height = t.height;
        form_.headerId = t.headerControlId;
        form_.captionId = t.captionId;
        FormControl header;
        header.id = t.headerControlId;
        header.kind = ControlKind::Header;
        header.rect = kHeaderRect;
        header.createdDisabled = true;  // it never takes the focus
        form_.controls.push_back(header);
    }

    // A labelId of 0 gives a list without a label. Every control added here takes the index the
    // binding will get in End, so no other binding may be pushed between Begin and End.
    FormBuilder& List(const char* section, int listId, int labelId) {
        FormBinding b = Begin(BindingKind::List, section);
        b.labelId = labelId;
        b.listId = listId;
        if (labelId != 0)
            AddLabel(labelId);
        Add(listId, ControlKind::DropDownList, {kListX, y_, kListWidth, kControlHeight}, labelId);
        return End(b);
    }

    // Adds one List row per tuple, in the given order; each tuple is section, list id, label id.
    FormBuilder& Lists(const std::initializer_list<std::tuple<const char*, int, int>>& rows) {
        for (const auto& [section, listId, labelId] : rows)
            List(section, listId, labelId);
        return *this;
    }

    // A toggle row is just a check box, which carries its own caption, so there is no label.
    FormBuilder& Toggle(const char* section, int checkBoxId) {
        FormBinding b = Begin(BindingKind::Toggle, section);
        b.checkBoxId = checkBoxId;
        AddCheckBox(checkBoxId);
        return End(b);
    }

    // Unlike List, Text always adds a label, so labelId must name a real control.
    FormBuilder& Text(const char* section, int fieldId, int labelId) {
        FormBinding b = Begin(BindingKind::Text, section);
        b.labelId = labelId;
        b.fieldId = fieldId;
        AddLabel(labelId);
        Add(fieldId, ControlKind::TextField, {kListX, y_, kListWidth, kControlHeight}, labelId);
        return End(b);
    }

    // A number field with its spin on the right. maxLength 0: the template sets no limit.
    FormBuilder& Number(const char* section, int fieldId, int spinId, int labelId, int maxLength,
                        bool numberEdit, bool readOnly) {
        // Number fields from this row are never created disabled; readOnly and numberEdit are
        // passed through to the field.
        FormBinding b = Begin(BindingKind::Number, section);
        b.labelId = labelId;
        b.fieldId = fieldId;
        b.spinId = spinId;
        AddLabel(labelId);
        AddNumber(fieldId, spinId, kListX, labelId, maxLength, numberEdit, readOnly, false);
        return End(b);
    }

    // The setup form's timers: an on/off box, then a typed number field and its spin, both created
    // disabled.
    FormBuilder& Switched(const char* section, int checkBoxId, int fieldId, int spinId,
                          int maxLength) {
        FormBinding b = Begin(BindingKind::SwitchedNumber, section);
        b.checkBoxId = checkBoxId;
        b.fieldId = fieldId;
        b.spinId = spinId;
        AddCheckBox(checkBoxId);
        // No label (0); the field accepts typed numbers, and both the field and the spin start
        // disabled until the check box state is loaded.
        AddNumber(fieldId, spinId, kListX, 0, maxLength, true, false, true);
        return End(b);
    }

    // A buffer group: "自動" radio on the first row; the untitled number radio, the read-only
    // field, its spin and the unit label on the second.
    FormBuilder& Buffer(const char* section, int groupId, int autoId, int numberId, int fieldId,
                        int spinId, int unitId) {
        // Begin runs before BeginGroup and so records the outer group (0); the next lines
        // overwrite groupId with the group's own id.
        FormBinding b = Begin(BindingKind::AutoNumber, section);
        BeginGroup(groupId);
        b.groupId = groupId;
        b.autoRadioId = autoId;
        b.numberRadioId = numberId;
        b.fieldId = fieldId;
        b.spinId = spinId;
        b.unitLabelId = unitId;
        // Only the auto radio takes a caption; the number radio below is created without one.
        Add(autoId, ControlKind::RadioButton, {kLabelX, y_, kRadioWidth, kCheckBoxHeight}, 0, true);
        y_ += kRowPitch;
        Add(numberId, ControlKind::RadioButton, {kLabelX, y_, kUntitledRadioWidth, kCheckBoxHeight},
            0, false);
        AddNumber(fieldId, spinId, kListX, 0, 0, false, true, false);
        // The unit label sits 3 units right of the spin: 161 + 45 + 11 + 3 = 220, and 2 units
        // lower, like the labels.
        Add(unitId, ControlKind::UnitLabel,
            {kListX + kNumberWidth + kSpinWidth + 3, y_ + kLabelOffset, kUnitWidth, kLabelHeight},
            0, true);
        // This group has two rows, so the builder moves y_ itself and pushes the binding directly
        // instead of going through End, which would add a third row pitch.
        y_ += kRowPitch;
        EndGroup();
        form_.bindings.push_back(b);
        return *this;
    }

    // A tray-assignment group: "無" and "關" radios on the first row; the untitled number radio,
    // the read-only field (created disabled) and its spin on the second.
    FormBuilder& Assignment(const char* section, int groupId, int noneId, int offId, int numberId,
                            int fieldId, int spinId) {
        // Built like Buffer, with a "none" and an "off" radio in place of "auto", no unit label,
        // and a field that is created disabled.
        FormBinding b = Begin(BindingKind::Assignment, section);
        BeginGroup(groupId);
        b.groupId = groupId;
        b.noneRadioId = noneId;
        b.offRadioId = offId;
        b.numberRadioId = numberId;
        b.fieldId = fieldId;
        b.spinId = spinId;
        Add(noneId, ControlKind::RadioButton, {kLabelX, y_, kRadioWidth, kCheckBoxHeight}, 0, true);
        // The off radio starts 10 units after the none radio ends: 31 + 60 + 10 = 101.
        Add(offId, ControlKind::RadioButton,
            {kLabelX + kRadioWidth + 10, y_, kRadioWidth, kCheckBoxHeight}, 0, true);
        y_ += kRowPitch;
        Add(numberId, ControlKind::RadioButton, {kLabelX, y_, kUntitledRadioWidth, kCheckBoxHeight},
            0, false);
        AddNumber(fieldId, spinId, kListX, 0, 0, false, true, true);
        y_ += kRowPitch;
        EndGroup();
        form_.bindings.push_back(b);
        return *this;
    }

    // Rows between BeginGroup and EndGroup sit inside the group box groupId.
    FormBuilder& BeginGroup(int groupId) {
        // Groups do not nest: a second BeginGroup before EndGroup would overwrite the top and
        // index of the first, and EndGroup resets group_ to 0.
        group_ = groupId;
        groupTop_ = y_;
        // The box is remembered by index, not by reference, because later push_backs into controls
        // can move the vector's elements.
        groupIndex_ = form_.controls.size();
        FormControl box;
        box.id = groupId;
        box.kind = ControlKind::GroupBox;
        box.hasCaption = true;
        box.helpTextId = HelpIdFor(groupId, ControlKind::GroupBox);
        form_.controls.push_back(box);
        // Rows inside the group start below the title line.
        y_ += kGroupTitle;
        return *this;
    }

    FormBuilder& EndGroup() {
        // The box's height is known only now: it runs from the group's top to the last row's end,
        // plus the bottom margin.
        form_.controls[groupIndex_].rect = {kGroupX, groupTop_, kGroupWidth,
                                            y_ - groupTop_ + kGroupMargin};
        y_ += kGroupMargin + kGroupGap;
        group_ = 0;
        return *this;
    }

    // Moves the form out, so the builder must not be used again after Build.
    FormDefinition Build() { return std::move(form_); }

  private:
    // A binding takes the open group's id, so rows added between BeginGroup and EndGroup know
    // their group.
    FormBinding Begin(BindingKind kind, const char* section) {
        FormBinding b;
        b.kind = kind;
        b.section = section;
        b.groupId = group_;
        return b;
    }

    // Every single-row binding ends here: the binding is pushed and the next row starts one pitch
    // lower.
    FormBuilder& End(FormBinding& b) {
        form_.bindings.push_back(b);
        y_ += kRowPitch;
        return *this;
    }

    FormControl& Add(int id, ControlKind kind, DialogRect rect, int labelId,
                     bool hasCaption = false) {
        FormControl c;
        c.id = id;
        c.kind = kind;
        // Radios ask for a caption explicitly; other kinds take theirs from HasOwnCaption.
        c.hasCaption = hasCaption || HasOwnCaption(kind);
        c.labelId = labelId;
        c.groupId = group_;
        c.helpTextId = HelpIdFor(id, kind);
        // Controls point to their binding by index: the size before End's push_back equals the
        // index that binding will get.
        c.binding = static_cast<int>(form_.bindings.size());
        c.rect = rect;
        form_.controls.push_back(c);
        // The returned reference stays valid only until the next push_back into controls.
        return form_.controls.back();
    }

    void AddLabel(int labelId) {
        Add(labelId, ControlKind::Label, {kLabelX, y_ + kLabelOffset, kLabelWidth, kLabelHeight},
            0);
    }

    void AddCheckBox(int id) {
        Add(id, ControlKind::CheckBox, {kCheckBoxX, y_, kCheckBoxWidth, kCheckBoxHeight}, 0);
    }

    void AddNumber(int fieldId, int spinId, int x, int labelId, int maxLength, bool numberEdit,
                   bool readOnly, bool createdDisabled) {
        // The field's extra settings are written before the spin's Add, because that Add can move
        // the field and leave this reference dangling.
        FormControl& field =
            Add(fieldId, ControlKind::NumberField, {x, y_, kNumberWidth, kControlHeight}, labelId);
        field.maxLength = maxLength;
        field.numberEdit = numberEdit;
        field.readOnly = readOnly;
        field.createdDisabled = createdDisabled;
        field.buddyId = spinId;
        // Field and spin name each other as buddies, so either one can find its partner.
        FormControl& spin =
            Add(spinId, ControlKind::Spin, {x + kNumberWidth, y_, kSpinWidth, kControlHeight}, 0);
        spin.createdDisabled = createdDisabled;
        spin.buddyId = fieldId;
    }

    FormDefinition form_;
    // The builder's cursor: the top of the next row in dialog units.
    int y_ = kFirstRowY;
    int group_ = 0;
    int groupTop_ = 0;
    size_t groupIndex_ = 0;
};

// Precondition: a template must exist for viewId, because the result of the lookup is dereferenced
// without a check.
FormBuilder Start(int viewId) {
    return FormBuilder(*model::FindFormTemplate(viewId));
}

// Forms go into the table in view order 1 to 13; within a form, the rows and bindings follow the
// order of the calls.
std::vector<FormDefinition> BuildForms() {
    std::vector<FormDefinition> forms;
    // Paper: three rows, then a size and a type list in each of five groups.
    FormBuilder paper = Start(1);
    // The three ungrouped rows come first; the five size/type groups follow below them.
    paper.Lists({{"PaperSrc", 1029, 1028}, {"SubSize", 1031, 1030}, {"ConfigMP", 1033, 1032}});
    const struct {
        int group;
        const char* size;
        int sizeList, sizeLabel;
        const char* type;
        int typeList, typeLabel;
    } paperGroups[] = {
        {1326, "Tray1PapSize", 1332, 1328, "Tray1PapType", 1333, 1329},
        {1327, "Tray2PapSize", 1334, 1330, "Tray2PapType", 1335, 1331},
        {1340, "MPFeederPapSize", 1352, 1346, "MPFeederPapType", 1362, 1358},
        {1369, "ManPapSize", 1354, 1348, "ManPapType", 1364, 1359},
        {1343, "ManEnvSize", 1356, 1350, "ManEnvType", 1367, 1361},
    };
    for (const auto& g : paperGroups) {
        paper.BeginGroup(g.group)
            .List(g.size, g.sizeList, g.sizeLabel)
            .List(g.type, g.typeList, g.typeLabel)
            .EndGroup();
    }
    forms.push_back(paper.Build());

    // Custom types: six groups, each a name field and a type list.
    FormBuilder custom = Start(2);
    static const char* const kCustName[] = {"Cust1Name", "Cust2Name", "Cust3Name",
                                            "Cust4Name", "Cust5Name", "Cust6Name"};
    static const char* const kCustType[] = {"Cust1Type", "Cust2Type", "Cust3Type",
                                            "Cust4Type", "Cust5Type", "Cust6Type"};
    // The ids step together with n; for n = 2 that is group 1176, name field 1164 with label 1170,
    // and type list 1150 with label 1156.
    for (int n = 0; n < 6; ++n) {
        custom.BeginGroup(1174 + n)
            .Text(kCustName[n], 1162 + n, 1168 + n)
            .List(kCustType[n], 1148 + n, 1154 + n)
            .EndGroup();
    }
    forms.push_back(custom.Build());

    forms.push_back(Start(3)
                        .Lists({{"PlainTxt", 1088, 1097},
                                {"CardStkTxt", 1089, 1099},
                                {"TrnsprncyTxt", 1090, 1100},
                                {"LabelTxt", 1091, 1101},
                                {"BondTxt", 1092, 1102},
                                {"EnvTxt", 1093, 1103},
                                {"LtrHdTxt", 1094, 1104},
                                {"PreprntTxt", 1095, 1105},
                                {"ColorTxt", 1096, 1106},
                                {"LightTxt", 1429, 1428},
                                {"HeavyTxt", 1431, 1430},
                                {"RoughTxt", 1433, 1432},
                                {"Cust1Txt", 1098, 1107},
                                {"Cust2Txt", 1108, 1113},
                                {"Cust3Txt", 1109, 1114},
                                {"Cust4Txt", 1110, 1115},
                                {"Cust5Txt", 1111, 1116},
                                {"Cust6Txt", 1112, 1117}})
                        .Build());

    forms.push_back(Start(4)
                        .Lists({{"PlainWgt", 1118, 1133},
                                {"CardStkWgt", 1119, 1134},
                                {"TrnsprncyWgt", 1120, 1135},
                                {"LabelWgt", 1121, 1136},
                                {"BondWgt", 1122, 1137},
                                {"EnvWgt", 1123, 1138},
                                {"LtrHdWgt", 1124, 1139},
                                {"PreprntWgt", 1125, 1140},
                                {"ColorWgt", 1126, 1141},
                                {"LightWgt", 1435, 1434},
                                {"HeavyWgt", 1437, 1436},
                                {"RoughWgt", 1439, 1438},
                                {"Cust1Wgt", 1127, 1142},
                                {"Cust2Wgt", 1128, 1143},
                                {"Cust3Wgt", 1129, 1144},
                                {"Cust4Wgt", 1130, 1145},
                                {"Cust5Wgt", 1131, 1146},
                                {"Cust6Wgt", 1132, 1147}})
                        .Build());

    // The copies field is limited to 3 characters and accepts typed numbers.
    forms.push_back(Start(5)
                        .Toggle("Duplex", 1355)
                        .Toggle("Collation", 1357)
                        .Lists({{"DuplexBind", 1034, 1057},
                                {"BlankPages", 1035, 1013},
                                {"SepSheets", 1037, 1016},
                                {"SepSrc", 1040, 1018},
                                {"MultiPrint", 1042, 1020},
                                {"MultiOrder", 1044, 1022},
                                {"MultiView", 1046, 1025},
                                {"MultiBorder", 1048, 1027}})
                        .Number("Copies", 1341, 1342, 1344, 3, true, false)
                        .Build());

    // The four timers are switched numbers; the wait timeout allows 5 characters, the others 3.
    forms.push_back(Start(6)
                        .Lists({{"Emulation", 1254, 1252},
                                {"JamRcvry", 1257, 1256},
                                {"Language", 1259, 1258},
                                {"PrtArea", 1260, 1261},
                                {"AlarmControl", 1270, 1262},
                                {"TonerAlarm", 1278, 1263},
                                {"DownloadTarget", 1283, 1264}})
                        .Switched("PwrSvr", 1265, 1266, 1267, 3)
                        .Switched("PrtTimeout", 1272, 1274, 1276, 3)
                        .Switched("AutoCont", 1279, 1280, 1281, 3)
                        .Switched("WaitTimeout", 1287, 1292, 1297, 5)
                        .Toggle("ResRed", 1284)
                        .Toggle("ResSav", 1289)
                        .Toggle("ResetCtrl", 1294)
                        .Toggle("PrtBufCtrl", 1299)
                        .Toggle("PageProtect", 1301)
                        .Lists({{"Ecomode", 1255, 1253}, {"Quietmode", 1271, 1273}})
                        .Build());

    forms.push_back(Start(7)
                        .Lists({{"A4Width", 1304, 1303}, {"Orientation", 1309, 1306}})
                        .Toggle("AutoCR", 1307)
                        .Toggle("AutoLF", 1310)
                        .Number("LinesPerPg", 1312, 1313, 1311, 3, true, false)
                        .Build());

    forms.push_back(Start(8)
                        .Assignment("AssignTray1", 1211, 1204, 1205, 1206, 1209, 1210)
                        .Assignment("AssignTray2", 1220, 1221, 1222, 1223, 1224, 1225)
                        .Assignment("AssignManPaper", 1228, 1229, 1230, 1231, 1232, 1233)
                        .Assignment("AssignManEnv", 1238, 1247, 1246, 1245, 1244, 1243)
                        .Assignment("AssignMPFeeder", 1240, 1235, 1237, 1242, 1251, 1253)
                        .Build());

    forms.push_back(Start(9).Toggle("PrintPSError", 1056).List("FontPriority", 1202, 1203).Build());

    forms.push_back(Start(10)
                        .Toggle("ParPclSmrtSwtch", 1072)
                        .Toggle("ParPsSmrtSwtch", 1073)
                        .Toggle("AdvStatus", 1070)
                        .Toggle("HonorInit", 1071)
                        .List("Protocol", 1074, 1082)
                        .Buffer("ParBuffer", 1394, 1417, 1399, 1402, 1406, 1419)
                        .Build());

    forms.push_back(Start(11)
                        .Toggle("UsbPclSmrtSwtch", 1061)
                        .Toggle("UsbPsSmrtSwtch", 1062)
                        .Buffer("UsbBuffer", 1409, 1397, 1412, 1414, 1416, 1419)
                        .Build());

    // Toner darkness has no length limit and is read-only, so it changes only through its spin.
    forms.push_back(Start(12)
                        .List("PrintResolution", 1338, 1336)
                        .Number("TonerDarkness", 1351, 1353, 1349, 0, false, true)
                        .Toggle("PictureGrade", 1360)
                        .List("SmallFontEnhancer", 1424, 1423)
                        .Build());

    forms.push_back(Start(13)
                        .Lists({{"CardStkLoad", 1376, 1370},
                                {"LabelLoad", 1377, 1371},
                                {"BondLoad", 1378, 1372},
                                {"LtrHdLoad", 1379, 1373},
                                {"PreprntLoad", 1380, 1374},
                                {"ColorLoad", 1381, 1375},
                                {"Cust1Load", 1383, 1382},
                                {"Cust2Load", 1385, 1384},
                                {"Cust3Load", 1387, 1386},
                                {"Cust4Load", 1389, 1388},
                                {"Cust5Load", 1391, 1390},
                                {"Cust6Load", 1393, 1392}})
                        .Build());
    return forms;
}

// Strips spaces only, not other whitespace; a string that is empty or all spaces gives an empty
// result. Example: "  Tray 1 " becomes "Tray 1".
std::string Trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

// Text, Number, AutoNumber and Assignment bindings all fall to the default and return their field.
int FormBinding::MainControlId() const {
    switch (kind) {
        case BindingKind::List:
            return listId;
        case BindingKind::Toggle:
        case BindingKind::SwitchedNumber:
            return checkBoxId;
        default:
            return fieldId;
    }
}

// A linear search that returns the first control with the id; duplicate ids inside one form would
// hide the later ones.
const FormControl* FormDefinition::FindControl(int controlId) const {
    for (const FormControl& c : controls) {
        if (c.id == controlId)
            return &c;
    }
    return nullptr;
}

const FormBinding* FormDefinition::FindBinding(const std::string& section) const {
    for (const FormBinding& b : bindings) {
        if (section == b.section)
            return &b;
    }
    return nullptr;
}

// Returns null for an unknown id and for any control whose binding index lies outside bindings.
const FormBinding* FormDefinition::BindingOf(int controlId) const {
    const FormControl* c = FindControl(controlId);
    if (c == nullptr || c->binding < 0 || c->binding >= static_cast<int>(bindings.size()))
        return nullptr;
    return &bindings[static_cast<size_t>(c->binding)];
}

// Built once, on the first call, as a function-local static; pointers into the table stay valid
// for the rest of the program.
const std::vector<FormDefinition>& FormTable() {
    static const std::vector<FormDefinition> forms = BuildForms();
    return forms;
}

const FormDefinition* FindForm(int viewId) {
    for (const FormDefinition& f : FormTable()) {
        if (f.viewId == viewId)
            return &f;
    }
    return nullptr;
}

// Searches the forms in table order and returns the first form holding the section; it returns an
// empty BindingPlace when no form does.
BindingPlace FindBindingOfSection(const std::string& section) {
    for (const FormDefinition& f : FormTable()) {
        if (const FormBinding* b = f.FindBinding(section))
            return {&f, b};
    }
    return {};
}

// Empty when the control has no caption or the string table has no text for its id.
std::string ControlCaption(const FormControl& control) {
    if (!control.hasCaption)
        return std::string();
    const char* text = model::FindControlText(control.id);
    return text != nullptr ? text : std::string();
}

// Joins the group's text and the row's text with " > ", for example group "  Tray A " and label
// "Size" give "Tray A > Size".
std::string BindingCaption(const FormBinding& binding) {
    std::string caption;
    auto add = [&caption](int id) {
        if (id == 0)
            return;
        const char* text = model::FindControlText(id);
        const std::string part = Trimmed(text != nullptr ? text : "");
        if (part.empty())
            return;
        if (!caption.empty())
            caption += " > ";
        caption += part;
    };
    add(binding.groupId);
    // A toggle or switched row has no label, so its check box text names the row instead.
    add(binding.labelId != 0 ? binding.labelId : binding.checkBoxId);
    // When neither part has any text, the section name stands in as the caption.
    return caption.empty() ? std::string(binding.section) : caption;
}

}  // namespace nalo::app::forms
