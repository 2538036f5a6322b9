// The form base's load helpers, one per kind of record, and the form-specific model rules: each
// fills the states of the controls that show one record from the document, as the form would
// show it. They change only what the helper changes; what they leave alone keeps its state (so a
// reload can leave a field disabled that an earlier load or the template disabled).
#pragma once

#include <string>

#include "app/forms/ControlState.h"
#include "app/forms/FormSource.h"
#include "model/SettingRecords.h"

namespace nalo::app::forms {

// The driver whose duplex box and duplex-binding list are disabled (compared exactly).
inline constexpr const char* kNoDuplexDriver = "Arvo Laser Printer 3320";

// NAME and value of a value key NAME:value (split at the first ":"; no ":" gives an empty value).
std::string NameOfKey(const std::string& key);
std::string ValueOfKey(const std::string& key);
// The number at the start of text (optional sign, then digits), 0 when there is none.
int LeadingNumber(const std::string& text);
bool EqualsIgnoringCase(const std::string& a, const std::string& b);

void FillChoiceBox(const FormSource& doc, const model::ListSetting& list, ControlState& box);
void ShowToggle(const FormSource& doc, const model::ToggleSetting& toggle, ControlState& box);
void ShowText(const FormSource& doc, const model::TextSetting& setting, ControlState& field);
// The spin writes its position into the field as a decimal number.
void ShowNumber(const FormSource& doc, const model::RangeSetting& range, ControlState& spin,
                ControlState& field);
void ShowSwitchedNumber(const FormSource& doc, const model::RangeValueSetting& setting,
                        ControlState& spin, ControlState& field, ControlState& box);
// Also disables the field and spin when the auto radio ends up checked (the buffer group's load).
void ShowAutoNumber(const FormSource& doc, const model::RangeChoiceSetting& setting,
                    ControlState& spin, ControlState& field, ControlState& autoRadio,
                    ControlState& numberRadio);
void ShowAssignment(const FormSource& doc, const model::RangeChoiceSetting& setting,
                    ControlState& spin, ControlState& field, ControlState& noneRadio,
                    ControlState& offRadio, ControlState& numberRadio);
void EnableForEnergyConserve(const FormSource& doc, const model::ToggleSetting& energyConserve,
                             ControlState& control);

// The setup form's model rule: true when the printer's driver is one of the twelve whose setup
// form hides eco mode and quiet mode (letter case ignored).
bool HidesEcoAndQuietMode(const std::string& printerDriver);

}  // namespace nalo::app::forms
