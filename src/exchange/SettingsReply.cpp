// Read request layout and the bounded decoder of the read reply's setting records.
#include "exchange/SettingsReply.h"

#include <algorithm>
#include <optional>

namespace nalo::exchange {

namespace {

// Any of the low five bits set in a record's third byte marks a record without a value: only its
// three head bytes are stepped over and nothing is stored.
constexpr uint8_t kStatusMask = 0x1F;
// Kind-1 flag bit: the bytes at the current slot are the value itself, not a position into the
// entry list.
constexpr uint8_t kKind1Direct = 0x02;

// Byte access that never leaves [0, length): every field is checked before it is read.
class Bytes {
  public:
    Bytes(const uint8_t* data, size_t length) : data_(data), length_(length) {}
    bool Has(size_t offset, size_t count) const {
        // Comparing against length - offset only after offset <= length keeps the sum from
        // wrapping; with length 10, offset 8 and count 3, 3 <= 2 fails.
        return offset <= length_ && count <= length_ - offset;
    }
    uint8_t U8(size_t offset) const { return data_[offset]; }
    uint16_t Be16(size_t offset) const {
        return static_cast<uint16_t>(data_[offset] << 8 | data_[offset + 1]);
    }
    uint16_t Le16(size_t offset) const {
        return static_cast<uint16_t>(data_[offset] | data_[offset + 1] << 8);
    }
    const uint8_t* At(size_t offset) const { return data_ + offset; }

  private:
    const uint8_t* data_;
    size_t length_;
};

struct Entry {
    size_t offset;  // of its W value bytes
};

// Walks count entries from offset: W value bytes, a 16-bit text length, the text. Returns the
// offset after the last entry, or nothing when an entry runs past the end.
std::optional<size_t> WalkEntries(const Bytes& b, size_t offset, size_t width, size_t count,
                                  bool lengthLowFirst, std::vector<Entry>& entries) {
    entries.clear();
    for (size_t i = 0; i < count; ++i) {
        // Each entry needs its W value bytes plus the two length bytes before its text can be
        // measured.
        if (!b.Has(offset, width + 2))
            return std::nullopt;
        entries.push_back(Entry{offset});
        size_t textLen = lengthLowFirst ? b.Le16(offset + width) : b.Be16(offset + width);
        offset += width + 2;
        if (!b.Has(offset, textLen))
            return std::nullopt;
        offset += textLen;
    }
    return offset;
}

// A W-byte big-endian position; positions beyond 64 bits of significance name no entry.
std::optional<uint64_t> Position(const Bytes& b, size_t offset, size_t width) {
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) {
        // A set top byte would be shifted out by the next step, so widths up to 8 always decode,
        // and wider ones decode only while their leading bytes are zero.
        if (value >> 56)
            return std::nullopt;
        value = value << 8 | b.U8(offset + i);
    }
    return value;
}

struct DecodedRecord {
    bool reported = false;
    std::string name;
    std::string current;
    std::string supported;
    size_t end = 0;
};

// Decodes the record at pos, or nothing when it does not fit within the reply.
std::optional<DecodedRecord> DecodeRecord(const Bytes& b, size_t pos, const TextTable& idNames) {
    DecodedRecord rec;
    // The record head is the two identifier bytes and the status byte.
    if (!b.Has(pos, 3))
        return std::nullopt;
    // The name comes from the hex text of the identifier bytes, the key that BuildReadRequest
    // entered; an unknown identifier gives the empty name.
    auto it = idNames.find(FormatHex(b.At(pos), 2));
    rec.name = it != idNames.end() ? it->second : std::string();
    if (b.U8(pos + 2) & kStatusMask) {
        rec.end = pos + 3;
        return rec;
    }
    rec.reported = true;
    if (!b.Has(pos + 3, 2))
        return std::nullopt;
    // Two little-endian lengths are stepped over to reach the kind byte t. With pos 12, a 2 and
    // bLen 3, bLen is read at offset 23 and t is 28.
    size_t a = b.Le16(pos + 3);
    if (!b.Has(pos + 9 + a, 2))
        return std::nullopt;
    size_t bLen = b.Le16(pos + 9 + a);
    size_t t = pos + 11 + a + bLen;
    if (!b.Has(t, 1))
        return std::nullopt;
    std::vector<Entry> entries;

    switch (b.U8(t)) {
        case 0: {
            // Kind 0 carries a big-endian value width at t+5 and the value bytes right after it.
            if (!b.Has(t + 5, 2))
                return std::nullopt;
            size_t w = b.Be16(t + 5);
            if (!b.Has(t + 7, w))
                return std::nullopt;
            rec.current = DecodeSettingValue(rec.name, b.At(t + 7), w);
            rec.end = t + 7 + w;
            return rec;
        }
        case 1: {
            if (!b.Has(t + 3, 3))
                return std::nullopt;
            uint8_t flags = b.U8(t + 3);
            size_t w = b.Be16(t + 4);
            // From t+6 come 5*W bytes and a count; with W 2, the current slot is at t+12, the
            // count at t+16 and the entries start at t+18. The check also covers the current slot.
            if (!b.Has(t + 6, 5 * w + 2))
                return std::nullopt;
            size_t count = b.Be16(t + 6 + 5 * w);
            auto end = WalkEntries(b, t + 8 + 5 * w, w, count, false, entries);
            if (!end)
                return std::nullopt;
            rec.end = *end;
            size_t cur = t + 6 + 3 * w;
            if (flags & kKind1Direct) {
                rec.current = DecodeSettingValue(rec.name, b.At(cur), w);
            } else {
                // The current bytes are read as a big-endian position into the walked entries.
                auto p = Position(b, cur, w);
                // A position naming no entry leaves the value empty: nothing is selected.
                if (p && *p < entries.size())
                    rec.current = DecodeSettingValue(rec.name, b.At(entries[*p].offset), w);
            }
            return rec;
        }
        case 2: {
            // Kind 2 holds width, current position, default position and count as big-endian
            // 16-bit fields from t+3; its entry text lengths are little-endian.
            if (!b.Has(t + 3, 8))
                return std::nullopt;
            size_t w = b.Be16(t + 3);
            size_t curPos = b.Be16(t + 5);
            size_t defPos = b.Be16(t + 7);
            size_t count = b.Be16(t + 9);
            auto end = WalkEntries(b, t + 11, w, count, true, entries);
            if (!end)
                return std::nullopt;
            rec.end = *end;
            std::vector<std::string> texts;
            texts.reserve(entries.size());
            for (const Entry& e : entries)
                texts.push_back(DecodeSettingValue(rec.name, b.At(e.offset), w));
            // Without entries the value reads "Unsupported". A current position past the entries
            // leaves it empty.
            if (texts.empty())
                rec.current = "Unsupported";
            else if (curPos < texts.size())
                rec.current = texts[curPos];
            // Only kind 2 fills the supported text; other kinds store it empty.
            rec.supported = SupportedValuesText(texts, curPos, defPos);
            return rec;
        }
        default:
            // An unknown kind carries nothing the engine understands; the next record starts at
            // the kind byte itself.
            rec.end = t;
            return rec;
    }
}

}  // namespace

ByteString BuildReadRequest(const std::unordered_map<std::string, ByteString>& readTemplates,
                            TextTable& idNames) {
    // These pointers point into readTemplates, which this function does not change, so they stay
    // valid while it runs.
    std::vector<const std::pair<const std::string, ByteString>*> settings;
    for (const auto& entry : readTemplates)
        if (entry.second.size() >= 2)
            settings.push_back(&entry);
    // Sorting by name fixes the order of the identifiers on the wire.
    std::sort(settings.begin(), settings.end(),
              [](const auto* x, const auto* y) { return x->first < y->first; });

    size_t c = settings.size();
    // The length counts the bytes after the first three: nine fixed bytes and two per identifier.
    // With three settings it is 15, and the request is 18 bytes long.
    size_t length = 2 * c + 9;
    // The last byte of the head is the low byte of the number of requested settings.
    ByteString request = {0xA5,
                          static_cast<uint8_t>(length > 255 ? length >> 8 : 0),
                          static_cast<uint8_t>(length & 0xFF),
                          0x50,
                          0xE0,
                          0xB2,
                          0x01,
                          0x00,
                          0x00,
                          0x00,
                          0x00,
                          static_cast<uint8_t>(c & 0xFF)};
    for (const auto* s : settings) {
        request.push_back(s->second[0]);
        request.push_back(s->second[1]);
        // This mapping lets the reply decoder name each record by its identifier bytes.
        idNames[FormatHex(s->second.data(), 2)] = s->first;
    }
    return request;
}

DecodeOutcome DecodeSettingsReply(const uint8_t* reply, size_t length, const TextTable& idNames,
                                  TextTable& current, TextTable& supported) {
    DecodeOutcome outcome;
    // A null reply decodes nothing and is not reported as truncated.
    if (!reply)
        return outcome;
    Bytes b(reply, length);
    size_t pos = kSettingsReplyHeader;
    while (pos < length) {
        // Every decoded record ends past pos, at least three bytes on, so the loop always moves
        // forward and ends.
        auto rec = DecodeRecord(b, pos, idNames);
        if (!rec) {
            outcome.truncated = true;
            break;
        }
        if (rec->reported) {
            // Records whose identifier has no name all store under the empty key, and a later
            // record overwrites an earlier one.
            current[rec->name] = rec->current;
            supported[rec->name] = rec->supported;
        }
        ++outcome.records;
        pos = rec->end;
    }
    return outcome;
}

std::string SupportedValuesText(const std::vector<std::string>& entries, size_t curPos,
                                size_t defPos) {
    // With entries A, B, C, curPos 1 and defPos 0, the text is
    // "Setting(NumSettings=3;DefaultSetting=A;CurSetting=B;OtherSettings=A,C)".
    std::string text = "Setting(NumSettings=" + std::to_string(entries.size());
    text += ";DefaultSetting=";
    if (defPos < entries.size())
        text += entries[defPos];
    text += ";CurSetting=";
    if (curPos < entries.size())
        text += entries[curPos];
    text += ";OtherSettings=";
    bool first = true;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Only the current entry is left out, so the default still appears among the others.
        if (i == curPos)
            continue;
        if (!first)
            text += ",";
        text += entries[i];
        first = false;
    }
    text += ")";
    return text;
}

}  // namespace nalo::exchange
