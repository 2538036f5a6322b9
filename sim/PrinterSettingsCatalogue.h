// The virtual printer's own knowledge of its settings, taken from a model description file: which
// identifiers it answers ([NPA READ SETTING]) and which value bytes each setting takes ([NPA WRITE
// VALUES]), with the factory default of each region.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nalo::model {
class IniFile;
}

namespace nalo::sim {

using Bytes = std::vector<uint8_t>;

// How a setting's value is held: one of a fixed list of values (list and two-state settings), a
// whole number (possibly with a few fixed values beside the range), or free text.
enum class CatalogueKind { List, Number, Text };

struct CatalogueValue {
    std::string text;  // value text as the model file spells it (upper case)
    Bytes bytes;       // the value bytes that stand for it
};

struct CatalogueSetting {
    std::string name;  // NPA name, upper case
    uint8_t id[2] = {0, 0};
    CatalogueKind kind = CatalogueKind::List;
    // Value width in bytes: the width of the list's values or of the number's write line; 0 for
    // text settings (their width is the text's length).
    size_t width = 0;
    // List: the values in file order, each value bytes once (values of another width than the
    // first are left out). Number: its fixed values beside the range (e.g. an off value).
    std::vector<CatalogueValue> values;
    // Number: bounds from the range text ("1..10", "1..8..10"); hasRange false when the model
    // gives none, and then any number is accepted.
    bool hasRange = false;
    int64_t minValue = 0;
    int64_t maxValue = 0;
    Bytes usDefault;
    Bytes nonUsDefault;
    // The model names the setting in [NPA READ SETTING] but gives it no value at all, so the
    // printer cannot report it.
    bool noValues = false;
    // A list section of the model shows this setting as a drop-down list, which offers only the
    // choices the printer reports: such a setting is always reported as a choice list (kind 2).
    bool shownAsList = false;

    uint16_t Id() const { return static_cast<uint16_t>(id[0] << 8 | id[1]); }
    // Index of bytes among values, or -1.
    int IndexOf(const Bytes& bytes) const;
};

class PrinterSettingsCatalogue {
  public:
    PrinterSettingsCatalogue() = default;

    // Reads the two sections of the model file at path (a missing file gives an empty catalogue).
    static PrinterSettingsCatalogue Load(const std::string& modelFile);
    static PrinterSettingsCatalogue FromIni(const nalo::model::IniFile& ini);

    // Settings in [NPA READ SETTING] order; one per identifier (a later line with the same
    // identifier is ignored).
    const std::vector<CatalogueSetting>& Settings() const { return settings_; }
    const CatalogueSetting* FindById(uint16_t id) const;
    const CatalogueSetting* FindByName(const std::string& upperName) const;

    // A number's value as W-byte big-endian bytes (W = width, at most 8; values wider than W are
    // cut to the low bytes).
    static Bytes EncodeNumber(int64_t value, size_t width);
    // Big-endian bytes read as a number: 1 to 3 bytes unsigned, 4 bytes as a signed 32-bit value,
    // the way the exchange decodes them. Nothing for 0 or more than 4 bytes.
    static bool DecodeNumber(const Bytes& bytes, int64_t* value);

  private:
    std::vector<CatalogueSetting> settings_;
};

}  // namespace nalo::sim
