// The virtual printer's settings side: settings read and write, ports query, restore defaults.
#include "sim/PrinterSettings.h"
#include "platform/AsciiCase.h"

#include <cstdio>

namespace nalo::sim {

namespace {

constexpr uint8_t kSubSettings = 0xB2;
constexpr uint8_t kSettingsRead = 0x01;
constexpr uint8_t kSettingsWrite = 0x03;
constexpr uint8_t kSubPorts = 0x71;
constexpr uint8_t kSubEngine = 0xE7;
constexpr uint8_t kEngineRestore = 0x08;
// This is the longest text value Accept lets through; a 256-byte text write is refused.
constexpr size_t kTextMax = 255;
constexpr size_t kMaxReplyData = 0xFFFF - 2;  // the length field also counts flags and command

}  // namespace

PrinterSettings::PrinterSettings(PrinterSettingsCatalogue catalogue, PrinterSettingsConfig config,
                                 std::string statePath)
    : catalogue_(std::move(catalogue)), config_(std::move(config)), store_(std::move(statePath)) {
    // Catalogue names are upper case, so IsMissing can compare these upper-cased copies with a
    // plain ==.
    for (const std::string& name : config_.missingSettings) {
        missingUpper_.push_back(platform::AsciiUpper(name));
    }
    // Region defaults go in first, then RefreshLocked overlays what the state file holds, so a
    // setting the file lacks or holds with a refused value stays at its default.
    for (const CatalogueSetting& s : catalogue_.Settings()) {
        if (!s.noValues)
            store_.Set(s.Id(), DefaultOf(s));
    }
    RefreshLocked();
}

void PrinterSettings::RefreshLocked() {
    if (store_.Path().empty())
        return;
    // Reads into a separate store so each held value must pass Accept before it replaces the
    // current one, which also puts a number into its setting's width. Settings the file lacks keep
    // their current value.
    PrinterSettingsStore loaded(store_.Path());
    loaded.Load();
    for (const CatalogueSetting& s : catalogue_.Settings()) {
        if (s.noValues)
            continue;
        const Bytes* held = loaded.Get(s.Id());
        Bytes value;
        if (held && Accept(s, *held, &value))
            store_.Set(s.Id(), value);
    }
}

std::string PrinterSettings::StatePath(const std::string& machineDir, const std::string& port) {
    // "/vm" and "LPT1" give "/vm/settings-LPT1.txt".
    return machineDir + "/settings-" + port + ".txt";
}

bool PrinterSettings::IsMissing(const CatalogueSetting& s) const {
    for (const std::string& name : missingUpper_) {
        if (name == s.name)
            return true;
    }
    return false;
}

const Bytes& PrinterSettings::DefaultOf(const CatalogueSetting& s) const {
    return config_.nonUs ? s.nonUsDefault : s.usDefault;
}

const Bytes& PrinterSettings::CurrentOf(const CatalogueSetting& s) const {
    const Bytes* v = store_.Get(s.Id());
    return v ? *v : DefaultOf(s);
}

bool PrinterSettings::Accept(const CatalogueSetting& s, const Bytes& value, Bytes* stored) const {
    // List values must match a registered value byte for byte, and text may be any bytes up to
    // kTextMax; numbers fall through to the checks below.
    switch (s.kind) {
        case CatalogueKind::List:
            if (s.IndexOf(value) < 0)
                return false;
            *stored = value;
            return true;
        case CatalogueKind::Text:
            if (value.size() > kTextMax)
                return false;
            *stored = value;
            return true;
        case CatalogueKind::Number:
            break;
    }
    // Settings without values are built with kind Number, so this is where they are refused.
    if (s.noValues)
        return false;
    if (s.IndexOf(value) >= 0) {  // one of the fixed values beside the range
        *stored = value;
        return true;
    }
    // A number may come in any width; the printer keeps it in the width of its own setting.
    int64_t number = 0;
    if (!PrinterSettingsCatalogue::DecodeNumber(value, &number))
        return false;
    if (s.hasRange && (number < s.minValue || number > s.maxValue))
        return false;
    *stored = PrinterSettingsCatalogue::EncodeNumber(number, s.width);
    return true;
}

std::optional<Bytes> PrinterSettings::Answer(const Bytes& packet, const CommandContext& context) {
    (void)context;  // reads, writes and restores behave the same online, offline and on parallel
    // Anything that is not a settings command gets no answer from this responder.
    if (packet.size() < npa::kHeaderSize + 1 || npa::Command(packet) != npa::kCmdSettings) {
        return std::nullopt;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Byte 5 selects the operation family; reads, writes and restore also need byte 6, hence the
    // size checks.
    const uint8_t sub = packet[5];
    if (sub == kSubSettings && packet.size() >= 7 && packet[6] == kSettingsRead) {
        RefreshLocked();  // another process may have changed settings since
        std::vector<uint16_t> ids;
        // Identifiers are big-endian pairs from byte 12, and an odd last byte is ignored: 00 1A 01
        // 02 gives 0x001A and 0x0102.
        for (size_t i = 12; i + 1 < packet.size(); i += 2) {
            ids.push_back(static_cast<uint16_t>(packet[i] << 8 | packet[i + 1]));
        }
        Bytes reply = ReadReplyLocked(ids);
        // Bytes 6 to 11 echo the request's (operation, reserved bytes, count).
        for (size_t i = 6; i < 12 && i < packet.size(); ++i)
            reply[i] = packet[i];
        return reply;
    }
    if (sub == kSubSettings && packet.size() >= 7 && packet[6] == kSettingsWrite) {
        return WriteAckLocked(packet);
    }
    if (sub == kSubPorts) {
        // The data is the sub-command, the code count, then the codes, so the default config
        // answers {71 02 07 00}.
        Bytes data;
        data.reserve(2 + config_.portCodes.size());
        data.push_back(kSubPorts);
        data.push_back(static_cast<uint8_t>(config_.portCodes.size()));
        for (uint8_t code : config_.portCodes)
            data.push_back(code);
        return npa::Packet(npa::kReplyFlags, npa::kCmdSettings, data);
    }
    if (sub == kSubEngine && packet.size() >= 7 && packet[6] == kEngineRestore) {
        // The acknowledgement carries status 0x00 whatever the save's outcome, since RestoreLocked
        // reports failures only on stderr.
        RestoreLocked();
        return npa::Packet(npa::kReplyFlags, npa::kCmdSettings, {kSubEngine, kEngineRestore, 0x00});
    }
    return std::nullopt;
}

Bytes PrinterSettings::ReadReply(const std::vector<uint16_t>& ids) const {
    // Unlike a read through Answer, this neither reloads the state file nor copies request bytes,
    // so bytes 7 to 10 stay zero.
    std::lock_guard<std::mutex> lock(mutex_);
    return ReadReplyLocked(ids);
}

Bytes PrinterSettings::ReadReplyLocked(const std::vector<uint16_t>& ids) const {
    // Built twice when short: the shortfall then goes into the A block of the first reported
    // record, because bytes after the last record would be read as one more record.
    auto build = [&](size_t extraA, bool* reported) {
        // Seven data bytes lead: sub-command, read operation, four zero bytes, and the identifier
        // count in one byte.
        Bytes data = {kSubSettings, kSettingsRead, 0, 0, 0, 0, static_cast<uint8_t>(ids.size())};
        *reported = false;
        for (uint16_t id : ids) {
            const size_t before = data.size();
            const uint8_t id0 = static_cast<uint8_t>(id >> 8);
            const uint8_t id1 = static_cast<uint8_t>(id);
            const CatalogueSetting* s = catalogue_.FindById(id);
            // Identifiers the catalogue lacks, or whose setting has no values, get a status record
            // instead of a value.
            if (!s || s->noValues) {
                AppendStatusRecord(data, id0, id1, kStatusUnknown);
            } else if (IsMissing(*s)) {
                AppendStatusRecord(data, id0, id1, kStatusNotInstalled);
            } else {
                AppendSettingRecord(data, *s, CurrentOf(*s), DefaultOf(*s), config_.style,
                                    *reported ? 0 : extraA);
                *reported = true;
            }
            // One packet's length field counts at most 65535 bytes: records that would not fit
            // are left out (only a request far beyond the link's 512 bytes can ask for so many).
            if (data.size() > kMaxReplyData) {
                // The whole record that overflowed is dropped, so the reply ends on a record
                // boundary.
                data.resize(before);
                break;
            }
        }
        return npa::Packet(npa::kReplyFlags, npa::kCmdSettings, data);
    };
    bool reported = false;
    Bytes reply = build(0, &reported);
    // Padding applies only when a setting record exists to carry it: with minReplySize 100 and a
    // first build of 64 bytes, the rebuild passes 36 extra bytes to the first setting record.
    if (reported && reply.size() < config_.minReplySize) {
        reply = build(config_.minReplySize - reply.size(), &reported);
    }
    return reply;
}

Bytes PrinterSettings::WriteAckLocked(const Bytes& packet) {
    uint8_t status = kWriteApplied;
    // Layout: bytes 7-8 hold a big-endian record count, then from byte 9 come records of
    // identifier (2 bytes), length (2 bytes) and value.
    if (packet.size() < 9) {
        status = kWriteMalformed;
    } else {
        const size_t count = static_cast<size_t>(packet[7] << 8 | packet[8]);
        size_t pos = 9;
        // Records are applied as they are parsed, so those before a malformed one stay applied.
        for (size_t i = 0; i < count; ++i) {
            if (pos + 4 > packet.size()) {
                status = kWriteMalformed;
                break;
            }
            const uint16_t id = static_cast<uint16_t>(packet[pos] << 8 | packet[pos + 1]);
            const size_t len = static_cast<size_t>(packet[pos + 2] << 8 | packet[pos + 3]);
            pos += 4;
            // pos is at most the packet size here, so the subtraction cannot wrap.
            if (len > packet.size() - pos) {
                status = kWriteMalformed;
                break;
            }
            Bytes value(packet.begin() + static_cast<long>(pos),
                        packet.begin() + static_cast<long>(pos + len));
            pos += len;
            uint8_t one = ApplyLocked(id, value);
            // The first status other than applied wins: statuses 00, 03, 21 give an
            // acknowledgement of 03.
            if (status == kWriteApplied)
                status = one;
        }
    }
    return npa::Packet(npa::kReplyFlags, npa::kCmdSettings, {kSubSettings, kSettingsWrite, status});
}

uint8_t PrinterSettings::ApplyLocked(uint16_t id, const Bytes& value) {
    const CatalogueSetting* s = catalogue_.FindById(id);
    if (!s || s->noValues)
        return kStatusUnknown;
    if (IsMissing(*s))
        return kStatusNotInstalled;
    Bytes stored;
    if (!Accept(*s, value, &stored))
        return kWriteBadValue;
    // Taking the file lock and then reloading keeps a change another process saved since from
    // being overwritten by this save.
    PrinterSettingsStore::FileLock fileLock(store_);
    RefreshLocked();
    const Bytes before = CurrentOf(*s);
    store_.Set(id, stored);
    // A failed save rolls back the in-memory value and reports the write as a bad value.
    if (!SaveLocked()) {
        // Not stored: the printer keeps what it had, as a real one whose memory failed would.
        store_.Set(id, before);
        return kWriteBadValue;
    }
    return kWriteApplied;
}

Bytes PrinterSettings::Value(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Reads the in-memory state without reloading the file.
    const CatalogueSetting* s = catalogue_.FindByName(platform::AsciiUpper(name));
    return s ? CurrentOf(*s) : Bytes();
}

bool PrinterSettings::SetValue(const std::string& name, const Bytes& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    const CatalogueSetting* s = catalogue_.FindByName(platform::AsciiUpper(name));
    // Unknown names, and any status other than applied, give false.
    return s && ApplyLocked(s->Id(), value) == kWriteApplied;
}

void PrinterSettings::RestoreDefaults() {
    std::lock_guard<std::mutex> lock(mutex_);
    RestoreLocked();
}

void PrinterSettings::RestoreLocked() {
    // Every setting with values is overwritten, so nothing is reloaded first; a failed save shows
    // only in SaveLocked's message.
    PrinterSettingsStore::FileLock fileLock(store_);
    for (const CatalogueSetting& s : catalogue_.Settings()) {
        if (!s.noValues)
            store_.Set(s.Id(), DefaultOf(s));
    }
    SaveLocked();
}

bool PrinterSettings::SaveLocked() const {
    std::string error;
    if (store_.Save(&error))
        return true;
    // The machine's owner must learn that the virtual printer forgot a change.
    std::fprintf(stderr, "virtual printer: cannot store its settings in %s: %s\n",
                 store_.Path().c_str(), error.c_str());
    return false;
}

}  // namespace nalo::sim
