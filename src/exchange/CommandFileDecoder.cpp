// Command-file decoding: walks the bytes packet by packet, names each settings write with the
// model's tables, and turns everything else into a problem line with its offset.
#include "exchange/CommandFileDecoder.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace nalo::exchange {

namespace {

// A packet is this byte, a two-byte big-endian length, then that many bytes starting with flags
// and command, so a length L spans L + 3 bytes.
constexpr uint8_t kStartOfPacket = 0xA5;
// The only start packet accepted: a packet whose command byte is kStartCommand must equal these
// bytes exactly, in length and content.
constexpr uint8_t kStartPacket[19] = {0xA5, 0x00, 0x10, 0x80, 0xA4, 0x5B, 0xA4, 0x5B, 0x10, 0xEF,
                                      0xA4, 0x5B, 0x11, 0xEE, 0x00, 0xFF, 0x13, 0xEC, 0x2E};
constexpr uint8_t kStartCommand = 0xA4;
constexpr uint8_t kSettingsCommand = 0xE0;
// The one flags bit that may be either set or clear; every other bit must match kCommandFlags.
constexpr uint8_t kResponseRequested = 0x10;
constexpr uint8_t kCommandFlags = 0x40;

// Formats up to two size_t arguments into a 160-byte buffer, and snprintf cuts longer text; each
// conversion in format must therefore be a size_t one such as %zu or %zX.
std::string Printf(const char* format, size_t a, size_t b = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

// Runs as a single pass over one buffer. report_ is moved out at the end of Run, so each Decoder
// serves one Run, and tables_ must outlive it.
class Decoder {
  public:
    // Maps the first two bytes of each read template, as hex text, to the template's name.
    // Templates shorter than two bytes are skipped, and a later template with the same two bytes
    // replaces the earlier name.
    Decoder(const uint8_t* data, size_t size, const TemplateState& tables)
        : data_(data), size_(size), tables_(tables) {
        for (const auto& [name, bytes] : tables_.readTemplates) {
            if (bytes.size() >= 2)
                idNames_[FormatHex(bytes.data(), 2)] = name;
        }
    }

    // Stray bytes are reported and skipped, while a truncated packet ends the walk. For example,
    // input 00 00 A5 … reports "2 byte(s) outside any packet" at offset 0 and goes on at offset 2.
    CommandFileReport Run() {
        if (size_ == 0)
            Problem(0, "empty input: no packet at all");
        size_t pos = 0;
        bool pendingStart = false;  // a start packet waits for its command
        size_t startOffset = 0;
        while (pos < size_) {
            if (data_[pos] != kStartOfPacket) {
                const uint8_t* next = static_cast<const uint8_t*>(
                    std::find(data_ + pos, data_ + size_, kStartOfPacket));
                size_t stop = static_cast<size_t>(next - data_);
                Problem(pos,
                        Printf("%zu byte(s) outside any packet (no start byte A5)", stop - pos));
                pos = stop;
                continue;
            }
            // Five bytes is the smallest packet: start byte, two length bytes, flags and command.
            if (size_ - pos < 5) {
                Problem(pos, Printf("truncated packet: %zu byte(s) left, a packet has at least 5",
                                    size_ - pos));
                pendingStart = false;  // its command is the packet cut off here
                break;
            }
            // For example, length bytes 00 10 give 16, so the packet spans 19 bytes, the size of
            // kStartPacket.
            const size_t length = static_cast<size_t>(data_[pos + 1] << 8 | data_[pos + 2]);
            if (length < 2) {
                Problem(pos, Printf("bad length %zu: no room for flags and command", length));
                pendingStart = false;
                // Skipping only the header means the bytes that follow are reported as stray until
                // the next start byte.
                pos += 3;  // go on at the next start byte
                continue;
            }
            // This cannot underflow, since at least five bytes are known to be left here.
            if (size_ - pos - 3 < length) {
                Problem(pos, Printf("truncated packet: length %zu, only %zu byte(s) follow", length,
                                    size_ - pos - 3));
                pendingStart = false;
                break;
            }
            const uint8_t* p = data_ + pos;
            const size_t total = length + 3;
            // Every complete packet is counted, including those later reported as problems.
            ++report_.packets;
            if (p[4] == kStartCommand) {
                if (total != sizeof kStartPacket || !std::equal(p, p + total, kStartPacket)) {
                    Problem(pos, "bad start packet");
                }
                // Two start packets in a row: the earlier one never got its command.
                if (pendingStart)
                    Problem(startOffset, "start packet without a command");
                pendingStart = true;
                startOffset = pos;
            } else {
                if (!pendingStart)
                    Problem(pos, "command without a start packet before it");
                pendingStart = false;
                // A command is decoded even without a start packet before it, so its content still
                // appears in the report.
                Command(p, total, pos);
            }
            pos += total;
        }
        if (pendingStart)
            Problem(startOffset, "start packet without a command");
        // This also runs after a truncation stops the loop; pos is then the offset of the cut
        // packet.
        CheckEndsOnline(pos);
        return std::move(report_);
    }

  private:
    // A file that changes settings must bring the printer back online at its end: one cut short
    // (a killed save) would leave a printer offline. The offline file alone is exempt, as it is
    // always followed by its command file.
    void CheckEndsOnline(size_t end) {
        // Problem entries are skipped, so the last packet that was understood decides whether the
        // file ends online.
        bool changes = false;
        const CommandFileEntry* last = nullptr;
        for (const CommandFileEntry& e : report_.entries) {
            if (e.kind == CommandFileEntry::Kind::Problem)
                continue;
            if (e.kind == CommandFileEntry::Kind::Setting ||
                e.kind == CommandFileEntry::Kind::RestoreDefaults) {
                changes = true;
            }
            last = &e;
        }
        // last cannot be null here, since changes is set only on an entry that also sets last.
        if (changes && last->kind != CommandFileEntry::Kind::Online) {
            Problem(end, "no online request at the end: a printer given this file stays offline");
        }
    }

    void Problem(size_t offset, std::string text) {
        report_.entries.push_back({CommandFileEntry::Kind::Problem, offset, std::move(text)});
    }
    void Add(CommandFileEntry::Kind kind, size_t offset, std::string text = "") {
        report_.entries.push_back({kind, offset, std::move(text)});
    }

    // True only when the packet is the five header bytes plus exactly tail, with the body equal to
    // tail.
    bool Is(const uint8_t* p, size_t total, std::initializer_list<uint8_t> tail) const {
        return total == 5 + tail.size() && std::equal(tail.begin(), tail.end(), p + 5);
    }

    void Command(const uint8_t* p, size_t total, size_t pos) {
        const uint8_t flags = p[3];
        // Only the response bit may vary: flags 0x50 and 0x40 pass, 0x41 is reported, and the
        // command is decoded either way.
        if ((flags & ~kResponseRequested) != kCommandFlags) {
            Problem(pos, Printf("unexpected flags %02zX", flags));
        }
        if (p[4] == kSettingsCommand && Is(p, total, {0xE7, 0x0C, 0x01, 0x00})) {
            Add(CommandFileEntry::Kind::Offline, pos);
        } else if (p[4] == kSettingsCommand && Is(p, total, {0xE7, 0x0C, 0x00, 0x00})) {
            Add(CommandFileEntry::Kind::Online, pos);
        } else if (p[4] == kSettingsCommand && Is(p, total, {0xE7, 0x08, 0x00})) {
            Add(CommandFileEntry::Kind::RestoreDefaults, pos);
        } else if (p[4] == kSettingsCommand && total >= 7 && p[5] == 0xB2 && p[6] == 0x03) {
            SettingsWrite(p, total, pos);
        } else {
            // At most four bytes from the command byte on are shown, with "..." when more follow;
            // a 9-byte packet shows four bytes and the ellipsis.
            const size_t shown = std::min<size_t>(total - 4, 4);
            Problem(pos, "unknown command " + FormatHex(p + 4, shown) +
                             (total - 4 > shown ? "..." : ""));
        }
    }

    // After the command and its two marker bytes comes a two-byte big-endian count at offsets 7
    // and 8. Each setting that follows is a two-byte identifier, a two-byte big-endian value
    // length and the value.
    void SettingsWrite(const uint8_t* p, size_t total, size_t pos) {
        if (total < 9) {
            Problem(pos,
                    Printf("bad length: settings write of %zu bytes has no setting count", total));
            return;
        }
        const size_t count = static_cast<size_t>(p[7] << 8 | p[8]);
        size_t at = 9;
        for (size_t i = 0; i < count; ++i) {
            if (at == total) {  // reported at the packet: there is no byte of the setting
                Problem(pos,
                        Printf("bad length: the packet holds %zu of its %zu setting(s)", i, count));
                return;
            }
            // The setting's four header bytes must fit; the first problem ends this packet's
            // decoding, and settings already added stay in the report.
            if (total - at < 4) {
                Problem(pos + at, Printf("bad length: setting %zu of %zu cut off", i + 1, count));
                return;
            }
            const size_t valueLength = static_cast<size_t>(p[at + 2] << 8 | p[at + 3]);
            // For example, a value length of 3 with only 2 bytes left after the setting's header
            // is reported at the setting's own offset.
            if (total - at - 4 < valueLength) {
                Problem(pos + at, Printf("bad length: value of %zu byte(s), only %zu in the packet",
                                         valueLength, total - at - 4));
                return;
            }
            Setting(p + at, p + at + 4, valueLength, pos + at);
            at += 4 + valueLength;
        }
        // Extra bytes after the counted settings are reported, but the settings before them are
        // kept.
        if (at != total) {
            Problem(pos + at, Printf("bad length: %zu byte(s) after the last setting", total - at));
        }
    }

    // An unknown identifier or a value with no text becomes a problem. Otherwise the entry reads
    // "NAME:VALUE", with the text from DecodeSettingValue.
    void Setting(const uint8_t* id, const uint8_t* value, size_t count, size_t offset) {
        const std::string idHex = FormatHex(id, 2);
        auto name = idNames_.find(idHex);
        if (name == idNames_.end()) {
            Problem(offset, "unknown identifier " + idHex);
            return;
        }
        if (!Named(name->second, value, count)) {
            Problem(offset, "value " + (count ? FormatHex(value, count) : std::string("(empty)")) +
                                " maps to no value of " + name->second);
            return;
        }
        Add(CommandFileEntry::Kind::Setting, offset,
            name->second + ":" + DecodeSettingValue(tables_, name->second, value, count));
    }

    // Whether the printer-side rule gives the value a text: a listed value, any text of a text
    // setting, or a 1- to 4-byte number of a numeric setting.
    bool Named(const std::string& name, const uint8_t* value, size_t count) const {
        // A listed value needs at least one byte, so an empty value passes only through the text
        // rule.
        auto names = tables_.valueNames.find(name);
        if (count > 0 && names != tables_.valueNames.end() &&
            names->second.count(FormatHex(value, count))) {
            return true;
        }
        if (tables_.IsTextSetting(name))
            return true;
        return tables_.IsNumericSetting(name) && count >= 1 && count <= 4;
    }

    const uint8_t* data_;
    size_t size_;
    const TemplateState& tables_;
    std::unordered_map<std::string, std::string> idNames_;
    CommandFileReport report_;
};

}  // namespace

// An empty input is never well formed, because Run records a problem for it.
bool CommandFileReport::WellFormed() const {
    return std::none_of(entries.begin(), entries.end(), [](const CommandFileEntry& e) {
        return e.kind == CommandFileEntry::Kind::Problem;
    });
}

// The tables are used only during this call; the report owns all of its text.
CommandFileReport DecodeCommandFile(const uint8_t* data, size_t size, const TemplateState& tables) {
    return Decoder(data, size, tables).Run();
}

// Problems fall out of the switch to the shared "error at offset N: TEXT" line, while settings
// print their NAME:VALUE text unchanged.
std::string FormatCommandFileEntry(const CommandFileEntry& e) {
    switch (e.kind) {
        case CommandFileEntry::Kind::Setting:
            return e.text;
        case CommandFileEntry::Kind::Offline:
            return Printf("# offline request at offset %zu", e.offset);
        case CommandFileEntry::Kind::Online:
            return Printf("# online request at offset %zu", e.offset);
        case CommandFileEntry::Kind::RestoreDefaults:
            return Printf("# restore factory defaults at offset %zu", e.offset);
        case CommandFileEntry::Kind::Problem:
            break;
    }
    return Printf("error at offset %zu: ", e.offset) + e.text;
}

}  // namespace nalo::exchange
