// The six kinds of setting record and the setting catalogue (131 sections in catalogue order).
#pragma once

#include <array>
#include <string>
#include <vector>

namespace nalo::model {

enum class SettingKind { List, Toggle, Range, RangeValue, RangeChoice, Text };

// Value key 0, display text 0, value key 1, display text 1, ... (2 x NumValues, at most 40).
struct ListSetting {
    std::vector<std::string> texts;
    size_t Count() const { return texts.size() / 2; }
    const std::string& Key(size_t i) const { return texts[2 * i]; }
    const std::string& Display(size_t i) const { return texts[2 * i + 1]; }
};

// Value key of the first state (unchecked / first button) and of the second state; both empty
// when the model has no such setting.
struct ToggleSetting {
    std::array<std::string, 2> keys;
    bool Empty() const { return keys[0].empty(); }
};

struct RangeSetting {
    std::string name;
    int minVal = 0;
    int maxVal = 120;
};

struct RangeValueSetting {
    std::string name;
    int minVal = 0;
    int maxVal = 120;
    std::string value;  // the fixed value text chosen by the check box (e.g. an off value)
};

// choices: two slots for the tray assignments ([0] none, [1] off), one for the buffers ([0] auto).
struct RangeChoiceSetting {
    std::string name;
    int minVal = 0;
    int maxVal = 120;
    std::vector<std::string> choices;  // sized 2 or 1 by the catalogue; unfilled slots empty
};

struct TextSetting {
    std::string name;
    int maxLength = 40;
};

// One entry of the setting catalogue.
struct CatalogueEntry {
    const char* section;  // "PaperSrc"
    SettingKind kind;
    int choiceSlots;  // RangeChoice only: 2 or 1
};

// The 131 sections, in catalogue (loading) order.
const std::vector<CatalogueEntry>& SettingCatalogue();

// Every record of one model, filled by LoadSettingDefinitions. Records are addressed by section
// name (case-sensitive, as in the catalogue); a section the file lacks gives the defaults.
struct SettingDefinitions {
    // Parallel to SettingCatalogue(): index i holds the record of entry i in the member of its
    // kind.
    std::vector<ListSetting> lists;                // 90, catalogue order
    std::vector<ToggleSetting> toggles;            // 21
    std::vector<RangeSetting> ranges;              // 3
    std::vector<RangeValueSetting> rangeValues;    // 4
    std::vector<RangeChoiceSetting> rangeChoices;  // 7
    std::vector<TextSetting> texts;                // 6

    const ListSetting* List(const std::string& section) const;
    const ToggleSetting* Toggle(const std::string& section) const;
    const RangeSetting* Range(const std::string& section) const;
    const RangeValueSetting* RangeValue(const std::string& section) const;
    const RangeChoiceSetting* RangeChoice(const std::string& section) const;
    const TextSetting* Text(const std::string& section) const;

    // The NPA name of a section's record whatever its kind (empty when not loaded).
    std::string NpaName(const std::string& section) const;
};

// Loads every catalogue section of modelFile into its record, in catalogue order, by the loading
// rules of each kind. Display texts come from the string table.
SettingDefinitions LoadSettingDefinitions(const std::string& modelFile);

}  // namespace nalo::model
