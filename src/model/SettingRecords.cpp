// The setting catalogue and the loader that fills one record per catalogue section from a model
// description file, by the loading rules of each record kind.
#include "model/SettingRecords.h"

#include <algorithm>
#include <map>

#include "model/IniFile.h"
#include "model/StringTable.h"

namespace nalo::model {

namespace {

// One-letter aliases of the six kinds, so that each catalogue row fits on one short line; they are
// used only in kCatalogue.
constexpr SettingKind L = SettingKind::List;
constexpr SettingKind T = SettingKind::Toggle;
constexpr SettingKind R = SettingKind::Range;
constexpr SettingKind V = SettingKind::RangeValue;
constexpr SettingKind C = SettingKind::RangeChoice;
constexpr SettingKind X = SettingKind::Text;

// Buffer sizes of the keys (the text read is cut to size - 1 bytes).
constexpr size_t kNpaNameSize = 70;
// Values and ValueIds of a list are read into this buffer and so cut to 254 bytes; a comma list
// longer than that loses its tail items before SplitList sees them.
constexpr size_t kListTextSize = 255;
// The Values text of toggles, range values and range choices is cut to 24 bytes; "Off,On" fits
// easily, but a long pair can lose its second item and leave the toggle empty.
constexpr size_t kShortValuesSize = 25;
// A list record holds at most this many values; further items of a file are not loaded.
constexpr size_t kMaxListItems = 20;

// Catalogue order decides two things: the order in which LoadSettingDefinitions appends records,
// and the index SlotsBySection gives each section within its kind. Both walk this same vector, so
// a record is found again by name wherever a row is moved. choiceSlots matters only for
// RangeChoice rows: 2 for the tray assignments, 1 for the port buffers.
const std::vector<CatalogueEntry> kCatalogue = {
    // Paper sources, sizes and types.
    {"PaperSrc", L, 0},
    {"SubSize", L, 0},
    {"ConfigMP", L, 0},
    {"Tray1PapType", L, 0},
    {"Tray1PapSize", L, 0},
    {"Tray2PapType", L, 0},
    {"Tray2PapSize", L, 0},
    {"MPFeederPapType", L, 0},
    {"MPFeederPapSize", L, 0},
    {"ManPapType", L, 0},
    {"ManPapSize", L, 0},
    {"ManEnvType", L, 0},
    {"ManEnvSize", L, 0},
    {"Cust1Type", L, 0},
    {"Cust2Type", L, 0},
    {"Cust3Type", L, 0},
    {"Cust4Type", L, 0},
    {"Cust5Type", L, 0},
    {"Cust6Type", L, 0},
    // Custom type names.
    {"Cust1Name", X, 0},
    {"Cust2Name", X, 0},
    {"Cust3Name", X, 0},
    {"Cust4Name", X, 0},
    {"Cust5Name", X, 0},
    {"Cust6Name", X, 0},
    // Paper texture.
    {"PlainTxt", L, 0},
    {"CardStkTxt", L, 0},
    {"TrnsprncyTxt", L, 0},
    {"LabelTxt", L, 0},
    {"BondTxt", L, 0},
    {"EnvTxt", L, 0},
    {"LtrHdTxt", L, 0},
    {"PreprntTxt", L, 0},
    {"LightTxt", L, 0},
    {"HeavyTxt", L, 0},
    {"RoughTxt", L, 0},
    {"ColorTxt", L, 0},
    {"Cust1Txt", L, 0},
    {"Cust2Txt", L, 0},
    {"Cust3Txt", L, 0},
    {"Cust4Txt", L, 0},
    {"Cust5Txt", L, 0},
    {"Cust6Txt", L, 0},
    // Paper weight.
    {"PlainWgt", L, 0},
    {"CardStkWgt", L, 0},
    {"TrnsprncyWgt", L, 0},
    {"LabelWgt", L, 0},
    {"BondWgt", L, 0},
    {"EnvWgt", L, 0},
    {"LtrHdWgt", L, 0},
    {"PreprntWgt", L, 0},
    {"ColorWgt", L, 0},
    {"LightWgt", L, 0},
    {"HeavyWgt", L, 0},
    {"RoughWgt", L, 0},
    {"Cust1Wgt", L, 0},
    {"Cust2Wgt", L, 0},
    {"Cust3Wgt", L, 0},
    {"Cust4Wgt", L, 0},
    {"Cust5Wgt", L, 0},
    {"Cust6Wgt", L, 0},
    // Paper loading.
    {"CardStkLoad", L, 0},
    {"LabelLoad", L, 0},
    {"BondLoad", L, 0},
    {"LtrHdLoad", L, 0},
    {"PreprntLoad", L, 0},
    {"ColorLoad", L, 0},
    {"Cust1Load", L, 0},
    {"Cust2Load", L, 0},
    {"Cust3Load", L, 0},
    {"Cust4Load", L, 0},
    {"Cust5Load", L, 0},
    {"Cust6Load", L, 0},
    // Finishing.
    {"Duplex", T, 0},
    {"DuplexBind", L, 0},
    {"BlankPages", L, 0},
    {"Collation", T, 0},
    {"SepSheets", L, 0},
    {"SepSrc", L, 0},
    {"MultiPrint", L, 0},
    {"MultiOrder", L, 0},
    {"MultiView", L, 0},
    {"MultiBorder", L, 0},
    {"Copies", R, 0},
    // Quality.
    {"PrintResolution", L, 0},
    {"TonerDarkness", R, 0},
    {"PictureGrade", T, 0},
    {"PQET", T, 0},
    {"SmallFontEnhancer", L, 0},
    // Setup.
    {"Emulation", L, 0},
    {"Ecomode", L, 0},
    {"Quietmode", L, 0},
    {"JamRcvry", L, 0},
    {"Language", L, 0},
    {"PrtArea", L, 0},
    {"AlarmControl", L, 0},
    {"TonerAlarm", L, 0},
    {"DownloadTarget", L, 0},
    {"PwrSvr", V, 0},
    {"PrtTimeout", V, 0},
    {"AutoCont", V, 0},
    {"WaitTimeout", V, 0},
    {"ResRed", T, 0},
    {"ResSav", T, 0},
    {"ResetCtrl", T, 0},
    {"PrtBufCtrl", T, 0},
    {"PageProtect", T, 0},
    {"EnergyConserve", T, 0},
    // PCL emulation and tray renumbering.
    {"A4Width", L, 0},
    {"Orientation", L, 0},
    {"AutoCR", T, 0},
    {"AutoLF", T, 0},
    {"LinesPerPg", R, 0},
    {"AssignTray1", C, 2},
    {"AssignTray2", C, 2},
    {"AssignManPaper", C, 2},
    {"AssignManEnv", C, 2},
    {"AssignMPFeeder", C, 2},
    // PostScript.
    {"PrintPSError", T, 0},
    {"FontPriority", L, 0},
    // Parallel port.
    {"Mode1", T, 0},
    {"Mode2", T, 0},
    {"AdvStatus", T, 0},
    {"HonorInit", T, 0},
    {"ParPclSmrtSwtch", T, 0},
    {"ParPsSmrtSwtch", T, 0},
    {"Protocol", L, 0},
    {"ParBuffer", C, 1},
    // USB port.
    {"UsbPclSmrtSwtch", T, 0},
    {"UsbPsSmrtSwtch", T, 0},
    {"UsbBuffer", C, 1},
};

// Where a section's record lives: which of the six vectors of SettingDefinitions, and at what
// position in it.
struct Slot {
    SettingKind kind;
    size_t index;  // position within the records of its kind
};

// Section name -> kind and position among the records of that kind.
const std::map<std::string, Slot>& SlotsBySection() {
    // Built once, on the first call, as a function-local static; later calls only read it.
    // counts[k] is indexed by the enum value, so it must stay at six entries while SettingKind has
    // six enumerators. counts[k]++ runs even when emplace rejects a repeated section name. Later
    // slots therefore still match the loader, which appends one record per row, repeated or not.
    // The repeated row's record is loaded but cannot be reached by name.
    static const std::map<std::string, Slot> slots = [] {
        std::map<std::string, Slot> m;
        size_t counts[6] = {};
        for (const CatalogueEntry& e : kCatalogue) {
            size_t k = static_cast<size_t>(e.kind);
            m.emplace(e.section, Slot{e.kind, counts[k]++});
        }
        return m;
    }();
    return slots;
}

// The kind must match as well as the name: Toggle("PaperSrc") finds the map entry but gets
// nullptr, because PaperSrc is a List row.
const Slot* FindSlot(const std::string& section, SettingKind kind) {
    const auto& slots = SlotsBySection();
    auto it = slots.find(section);
    if (it == slots.end() || it->second.kind != kind) {
        return nullptr;
    }
    return &it->second;
}

// The bounds check covers a SettingDefinitions that was never filled by LoadSettingDefinitions:
// its vectors are empty, so every lookup gives nullptr rather than reading past the end.
template <typename Record>
const Record* At(const std::vector<Record>& records, const std::string& section, SettingKind kind) {
    const Slot* slot = FindSlot(section, kind);
    if (slot == nullptr || slot->index >= records.size()) {
        return nullptr;
    }
    return &records[slot->index];
}

// The part of a value key before its first colon: "Tray:Auto" gives "Tray", and a key without a
// colon comes back whole. An NPA name that itself holds a colon comes back cut at that colon.
std::string NameOfKey(const std::string& key) {
    return key.substr(0, key.find(':'));
}

// A malformed list (NumValues larger than the items present, a ValueIds list shorter than Values,
// more than 20 items) is never read out of bounds: the record takes the values that are present,
// up to NumValues and at most 20, and a value without an id gets the empty display text, as a value
// whose id has no text does.
ListSetting LoadList(const IniFile& ini, const std::string& section) {
    // Worked example: NumValues=5, Values "A,B,C" and ValueIds "10,11" give count = min(5, 3, 20)
    // = 3. The texts are then "N:A", text 10, "N:B", text 11, "N:C" and "". A NumValues that is
    // not a number reads as 0 and leaves the list empty.
    ListSetting list;
    int n = ini.GetInt(section, "NumValues", 0);
    if (n <= 0) {
        return list;  // not loaded at all, not even the NPA name
    }
    std::string npaName = ini.GetString(section, "NpaName", "", kNpaNameSize);
    std::vector<std::string> values =
        IniFile::SplitList(ini.GetString(section, "Values", "", kListTextSize));
    std::vector<std::string> ids =
        IniFile::SplitList(ini.GetString(section, "ValueIds", "", kListTextSize));
    // The initializer-list min needs all three values as size_t; n is known to be positive here,
    // so the cast cannot wrap.
    size_t count = std::min({static_cast<size_t>(n), values.size(), kMaxListItems});
    for (size_t i = 0; i < count; ++i) {
        list.texts.push_back(npaName + ":" + values[i]);
        // An id item that is not a decimal number becomes 0 through atoi, so it is looked up as
        // string 0.
        list.texts.push_back(i < ids.size() ? LoadString(std::atoi(ids[i].c_str()))
                                            : std::string());
    }
    return list;
}

// A two-state setting needs both values: a Values text with fewer than two items leaves the record
// empty, as any NumValues other than 2 does; items after the second are not used.
ToggleSetting LoadToggle(const IniFile& ini, const std::string& section) {
    // NpaName is read before the count check; when the check fails it is discarded and both keys
    // stay empty, which is what Empty() reports.
    ToggleSetting toggle;
    std::string npaName = ini.GetString(section, "NpaName", "", kNpaNameSize);
    if (ini.GetInt(section, "NumValues", 0) != 2) {
        return toggle;
    }
    std::vector<std::string> values =
        IniFile::SplitList(ini.GetString(section, "Values", "", kShortValuesSize));
    // SplitList skips empty items, so "Off," or ",On" yields one item and leaves the record empty.
    if (values.size() < 2) {
        return toggle;
    }
    toggle.keys[0] = npaName + ":" + values[0];
    toggle.keys[1] = npaName + ":" + values[1];
    return toggle;
}

// A missing MinVal or MaxVal gives 0 or 120, the same values as the struct defaults, so an absent
// section and a section without limits look alike. The two limits are taken as written, with no
// ordering between them.
RangeSetting LoadRange(const IniFile& ini, const std::string& section) {
    RangeSetting r;
    r.name = ini.GetString(section, "NpaName", "", kNpaNameSize);
    r.minVal = ini.GetInt(section, "MinVal", 0);
    r.maxVal = ini.GetInt(section, "MaxVal", 120);
    return r;
}

RangeValueSetting LoadRangeValue(const IniFile& ini, const std::string& section) {
    RangeValueSetting r;
    r.name = ini.GetString(section, "NpaName", "", kNpaNameSize);
    r.minVal = ini.GetInt(section, "MinVal", 0);
    r.maxVal = ini.GetInt(section, "MaxVal", 120);
    // Values is kept as one text here, not split: it is the single fixed value the check box
    // selects.
    r.value = ini.GetString(section, "Values", "", kShortValuesSize);
    return r;
}

// choices always gets exactly slots entries, so callers may index [0] and, for the tray rows, [1]
// even when the file has no such section. NumRadios only has to be nonzero; its number is not
// compared with slots. Example: slots 2 and Values "None" give {"None", ""}; a third value would
// be dropped.
RangeChoiceSetting LoadRangeChoice(const IniFile& ini, const std::string& section, int slots) {
    RangeChoiceSetting r;
    r.name = ini.GetString(section, "NpaName", "", kNpaNameSize);
    r.minVal = ini.GetInt(section, "MinVal", 0);
    r.maxVal = ini.GetInt(section, "MaxVal", 120);
    r.choices.assign(static_cast<size_t>(slots), std::string());
    if (ini.GetInt(section, "NumRadios", 0) != 0) {
        std::vector<std::string> values =
            IniFile::SplitList(ini.GetString(section, "Values", "", kShortValuesSize));
        for (size_t i = 0; i < r.choices.size() && i < values.size(); ++i) {
            r.choices[i] = values[i];
        }
    }
    return r;
}

// A missing MaxLength gives 40, matching the struct default.
TextSetting LoadText(const IniFile& ini, const std::string& section) {
    TextSetting t;
    t.name = ini.GetString(section, "NpaName", "", kNpaNameSize);
    t.maxLength = ini.GetInt(section, "MaxLength", 40);
    return t;
}

}  // namespace

// A reference to the static table; it stays valid for the life of the program.
const std::vector<CatalogueEntry>& SettingCatalogue() {
    return kCatalogue;
}

// Each accessor passes its own kind, so asking for a section under the wrong kind gives nullptr
// and never a record of another vector.
const ListSetting* SettingDefinitions::List(const std::string& section) const {
    return At(lists, section, SettingKind::List);
}
const ToggleSetting* SettingDefinitions::Toggle(const std::string& section) const {
    return At(toggles, section, SettingKind::Toggle);
}
const RangeSetting* SettingDefinitions::Range(const std::string& section) const {
    return At(ranges, section, SettingKind::Range);
}
const RangeValueSetting* SettingDefinitions::RangeValue(const std::string& section) const {
    return At(rangeValues, section, SettingKind::RangeValue);
}
const RangeChoiceSetting* SettingDefinitions::RangeChoice(const std::string& section) const {
    return At(rangeChoices, section, SettingKind::RangeChoice);
}
const TextSetting* SettingDefinitions::Text(const std::string& section) const {
    return At(texts, section, SettingKind::Text);
}

// List and toggle records keep no name field, so the name is recovered from the first value key.
// An empty list or toggle therefore gives the empty text. The range and text kinds give their
// stored name, which is empty when the file lacks the section.
std::string SettingDefinitions::NpaName(const std::string& section) const {
    auto it = SlotsBySection().find(section);
    if (it == SlotsBySection().end()) {
        return std::string();
    }
    switch (it->second.kind) {
        case SettingKind::List: {
            const ListSetting* l = List(section);
            return l != nullptr && l->Count() > 0 ? NameOfKey(l->Key(0)) : std::string();
        }
        case SettingKind::Toggle: {
            const ToggleSetting* t = Toggle(section);
            return t != nullptr && !t->Empty() ? NameOfKey(t->keys[0]) : std::string();
        }
        case SettingKind::Range: {
            const RangeSetting* r = Range(section);
            return r != nullptr ? r->name : std::string();
        }
        case SettingKind::RangeValue: {
            const RangeValueSetting* r = RangeValue(section);
            return r != nullptr ? r->name : std::string();
        }
        case SettingKind::RangeChoice: {
            const RangeChoiceSetting* r = RangeChoice(section);
            return r != nullptr ? r->name : std::string();
        }
        case SettingKind::Text: {
            const TextSetting* t = Text(section);
            return t != nullptr ? t->name : std::string();
        }
    }
    // Reached only by a kind value outside the six enumerators.
    return std::string();
}

// file keeps the cached IniFile alive while ini refers to it. A missing file reads as empty, so
// every record takes its defaults: empty lists and toggles, ranges 0 to 120, text length 40. Each
// catalogue row appends exactly one record to the vector of its kind, which keeps position i of
// each vector equal to the slot index SlotsBySection assigned.
SettingDefinitions LoadSettingDefinitions(const std::string& modelFile) {
    std::shared_ptr<const IniFile> file = IniFile::Open(modelFile);
    const IniFile& ini = *file;
    SettingDefinitions defs;
    for (const CatalogueEntry& e : kCatalogue) {
        switch (e.kind) {
            case SettingKind::List:
                defs.lists.push_back(LoadList(ini, e.section));
                break;
            case SettingKind::Toggle:
                defs.toggles.push_back(LoadToggle(ini, e.section));
                break;
            case SettingKind::Range:
                defs.ranges.push_back(LoadRange(ini, e.section));
                break;
            case SettingKind::RangeValue:
                defs.rangeValues.push_back(LoadRangeValue(ini, e.section));
                break;
            case SettingKind::RangeChoice:
                defs.rangeChoices.push_back(LoadRangeChoice(ini, e.section, e.choiceSlots));
                break;
            case SettingKind::Text:
                defs.texts.push_back(LoadText(ini, e.section));
                break;
        }
    }
    return defs;
}

}  // namespace nalo::model
