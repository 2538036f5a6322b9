// The setting records of the virtual printer's settings read reply: which value kind each setting
// is reported in, and the bytes of one record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim/PrinterSettingsCatalogue.h"

namespace nalo::sim {

// The printer reports its settings in all three record layouts the program decodes, chosen by the
// identifier's low byte so that a model file decides (and a test can pick) the layout:
//   settings the model shows as drop-down lists: always kind 2 (the list offers only the reported
//     choices, and kind 1 reports none);
//   other value settings (two-state): low byte % 4 == 2 -> kind 1, current given as a position
//     (flag 0x02 clear); % 4 == 3 -> kind 1, current given as value bytes (flag 0x02 set);
//     otherwise kind 2. Kind 1 by position only for widths 1, 2 and 4, else kind 2.
//   numbers: low byte % 4 == 3 -> kind 1 with flag 0x02 set (min, max, default, current; entries
//     = the fixed values); otherwise kind 0.
//   texts: always kind 0 (the value's width is the text's length).
enum class RecordLayout { Kind0, Kind1Position, Kind1Value, Kind2 };
RecordLayout LayoutFor(const CatalogueSetting& setting);

// Statuses of a record that reports no value.
constexpr uint8_t kStatusNotInstalled = 0x21;  // the setting's option is missing on this printer
constexpr uint8_t kStatusUnknown = 0x02;       // identifier the printer does not know

// The "A" and "B" blocks of a record carry nothing the program reads; their lengths follow the
// identifier (A = low byte % 2, B = high byte % 2) so that a decoder which skips them wrongly
// fails. Each list entry carries its value text cut to entryTextMax bytes (0 by default: replies
// stay as short as the layouts allow).
struct RecordStyle {
    size_t entryTextMax = 0;
};

// Appends the record of a reported setting: current and default value bytes as held by the
// printer; extraA more bytes in the A block (the reply pads its first record to its minimum size
// this way).
void AppendSettingRecord(Bytes& out, const CatalogueSetting& setting, const Bytes& current,
                         const Bytes& defaultValue, const RecordStyle& style, size_t extraA = 0);

// Appends the 3-byte record of a setting that is not reported.
void AppendStatusRecord(Bytes& out, uint8_t id0, uint8_t id1, uint8_t status);

}  // namespace nalo::sim
