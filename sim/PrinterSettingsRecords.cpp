// Setting records of the settings read reply, in the printer's three value layouts.
#include "sim/PrinterSettingsRecords.h"

namespace nalo::sim {

namespace {

// Two bytes, high byte first; bits above 16 are lost, so 0x12345 is written as 23 45.
void Put16Be(Bytes& out, size_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// Two bytes, low byte first: 0x0102 is written as 02 01.
void Put16Le(Bytes& out, size_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// value cut or zero-padded on the left to exactly width bytes.
void PutWidth(Bytes& out, const Bytes& value, size_t width) {
    // Keeps the rightmost bytes when the value is too long: 01 02 03 at width 2 gives 02 03. A
    // short value is padded on the left: 05 at width 2 gives 00 05. Width 0 writes nothing.
    if (value.size() >= width) {
        out.insert(out.end(), value.end() - static_cast<long>(width), value.end());
        return;
    }
    out.insert(out.end(), width - value.size(), 0);
    out.insert(out.end(), value.begin(), value.end());
}

// A value that is not in the list gets position values.size(), one past the last entry, so the
// record still carries a number.
size_t PositionOf(const CatalogueSetting& s, const Bytes& value) {
    int i = s.IndexOf(value);
    return i < 0 ? s.values.size() : static_cast<size_t>(i);
}

// The text is cut to entryTextMax bytes; with the default of 0, each entry carries only a zero
// length. Kind 2 records write the length little-endian and kind 1 records big-endian.
void PutEntryText(Bytes& out, const CatalogueValue& v, const RecordStyle& style, bool bigEndian) {
    size_t len = v.text.size() < style.entryTextMax ? v.text.size() : style.entryTextMax;
    if (bigEndian) {
        Put16Be(out, len);
    } else {
        Put16Le(out, len);
    }
    out.insert(out.end(), v.text.begin(), v.text.begin() + static_cast<long>(len));
}

}  // namespace

// For example, a number with low byte 0x07 (7 % 4 == 3) gives Kind1Value. A list with low byte
// 0x06 (% 4 == 2) but width 3 falls through to Kind2.
RecordLayout LayoutFor(const CatalogueSetting& s) {
    unsigned sel = s.id[1] % 4;
    switch (s.kind) {
        case CatalogueKind::List:
            if (s.shownAsList)
                return RecordLayout::Kind2;
            if (sel == 3)
                return RecordLayout::Kind1Value;
            if (sel == 2 && (s.width == 1 || s.width == 2 || s.width == 4)) {
                return RecordLayout::Kind1Position;
            }
            return RecordLayout::Kind2;
        case CatalogueKind::Number:
            return sel == 3 ? RecordLayout::Kind1Value : RecordLayout::Kind0;
        case CatalogueKind::Text:
            break;
    }
    return RecordLayout::Kind0;
}

void AppendStatusRecord(Bytes& out, uint8_t id0, uint8_t id1, uint8_t status) {
    out.push_back(id0);
    out.push_back(id1);
    out.push_back(status);
}

void AppendSettingRecord(Bytes& out, const CatalogueSetting& s, const Bytes& current,
                         const Bytes& defaultValue, const RecordStyle& style, size_t extraA) {
    // With identifier 01 03 and extraA 0: a = 1, so A is written as 01 00 followed by 5 zero
    // bytes; b = 1, so B is written as 01 00 followed by 1 zero byte.
    const size_t a = s.id[1] % 2 + extraA;
    const size_t b = s.id[0] % 2;
    out.push_back(s.id[0]);
    out.push_back(s.id[1]);
    out.push_back(0x00);  // status: reported
    Put16Le(out, a);
    out.insert(out.end(), 4 + a, 0x00);
    Put16Le(out, b);
    out.insert(out.end(), b, 0x00);

    const RecordLayout layout = LayoutFor(s);
    // A text setting has no fixed width, so its width is the current value's length.
    const size_t w = s.kind == CatalogueKind::Text ? current.size() : s.width;
    if (layout == RecordLayout::Kind0) {
        out.push_back(0);  // value kind
        out.insert(out.end(), 4, 0x00);
        Put16Be(out, w);
        PutWidth(out, current, w);
        return;
    }
    if (layout == RecordLayout::Kind2) {
        out.push_back(2);
        out.insert(out.end(), 2, 0x00);
        Put16Be(out, w);
        Put16Be(out, PositionOf(s, current));
        Put16Be(out, PositionOf(s, defaultValue));
        Put16Be(out, s.values.size());
        for (const CatalogueValue& v : s.values) {
            PutWidth(out, v.bytes, w);
            PutEntryText(out, v, style, false);
        }
        return;
    }

    // Kind 1: a flag byte of 0x02 means the current value and the default are given as value
    // bytes; 0x00 means they are given as list positions.
    out.push_back(1);
    out.insert(out.end(), 2, 0x00);
    const bool byValue = layout == RecordLayout::Kind1Value;
    out.push_back(byValue ? 0x02 : 0x00);
    Put16Be(out, w);
    // The three leading values: the bounds and the default of a number, the first and last entry
    // and the default of a list.
    if (s.kind == CatalogueKind::Number) {
        PutWidth(out, PrinterSettingsCatalogue::EncodeNumber(s.minValue, w), w);
        PutWidth(out, PrinterSettingsCatalogue::EncodeNumber(s.maxValue, w), w);
    } else {
        PutWidth(out, s.values.empty() ? Bytes() : s.values.front().bytes, w);
        PutWidth(out, s.values.empty() ? Bytes() : s.values.back().bytes, w);
    }
    PutWidth(out, defaultValue, w);
    if (byValue) {
        PutWidth(out, current, w);
        PutWidth(out, defaultValue, w);
    } else {
        // List positions are encoded as numbers of width w; for example, position 2 at width 1
        // becomes 02.
        PutWidth(
            out,
            PrinterSettingsCatalogue::EncodeNumber(static_cast<int64_t>(PositionOf(s, current)), w),
            w);
        PutWidth(out,
                 PrinterSettingsCatalogue::EncodeNumber(
                     static_cast<int64_t>(PositionOf(s, defaultValue)), w),
                 w);
    }
    Put16Be(out, s.values.size());
    for (const CatalogueValue& v : s.values) {
        PutWidth(out, v.bytes, w);
        PutEntryText(out, v, style, true);
    }
}

}  // namespace nalo::sim
