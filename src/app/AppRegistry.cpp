// The application's registry values, with the open/create rules of each reader and writer.
#include "app/AppRegistry.h"

#include "platform/Platform.h"

namespace nalo::app {

using platform::RegAccess;
using platform::RegStatus;

namespace {

// Looks the registry up through platform::Current() on every call and dereferences it directly, so
// the platform must have a registry set before any method here runs.
platform::Registry& Reg() {
    return *platform::Current().registry;
}

// String values were read into a 260-byte buffer, terminating zero included.
constexpr size_t kMaxStringValue = 259;

}  // namespace

// Only the status of the open is used. Every later read or write names kAppKey again.
bool AppRegistry::OpenFull() const {
    return Reg().OpenKey(kAppKey, RegAccess::Full) == RegStatus::Ok;
}

// created is cleared first so that it is false on every failure path. It becomes true only when
// the open failed and CreateKey succeeded. Any open failure, AccessDenied included, leads to a
// create attempt.
bool AppRegistry::OpenOrCreate(bool* created) const {
    if (created)
        *created = false;
    if (OpenFull())
        return true;
    if (Reg().CreateKey(kAppKey) != RegStatus::Ok)
        return false;
    if (created)
        *created = true;
    return true;
}

// Returns the raw status rather than a bool, so the caller can tell a missing key (NotFound) from
// a refused one (AccessDenied).
RegStatus AppRegistry::CheckRights() const {
    return Reg().OpenKey(kAppKey, RegAccess::Full);
}

std::string AppRegistry::ReadRegionalSetting() const {
    const std::string name = Name("RegionalSettings");
    bool created = false;
    // When the key can be neither opened nor created, "US" is returned without any write.
    if (!OpenOrCreate(&created))
        return "US";
    std::string text;
    // A key that was just created cannot hold the value yet, so the read is skipped and the
    // default is written instead.
    if (!created && Reg().ReadString(kAppKey, name, text) == RegStatus::Ok) {
        if (text.size() > kMaxStringValue)
            text.resize(kMaxStringValue);
        return text;
    }
    // The write's result is ignored: "US" is returned even when storing it failed.
    Reg().WriteString(kAppKey, name, "US");
    return "US";
}

bool AppRegistry::WriteRegionalSetting(const std::string& text) const {
    // Unlike WriteShowNonBidiDialog, this writer never creates the key; a key that will not open
    // gives false.
    if (!OpenFull())
        return false;
    return Reg().WriteString(kAppKey, Name("RegionalSettings"), text) == RegStatus::Ok;
}

// Three outcomes: nothing when the key can be neither opened nor created, the stored value, or
// whenMissing after an attempt to write it.
std::optional<uint32_t> AppRegistry::ReadDwordOrCreate(const char* baseName,
                                                       uint32_t whenMissing) const {
    const std::string name = Name(baseName);
    bool created = false;
    if (!OpenOrCreate(&created))
        return std::nullopt;
    uint32_t value = 0;
    if (!created && Reg().ReadDword(kAppKey, name, value) == RegStatus::Ok)
        return value;
    // A failed write still returns whenMissing, so the default is used this run and written again
    // on the next read.
    Reg().WriteDword(kAppKey, name, whenMissing);
    return whenMissing;
}

std::optional<uint32_t> AppRegistry::ReadShowNonBidiDialog() const {
    return ReadDwordOrCreate("ShowNonBidiDialog", 1);
}

bool AppRegistry::WriteShowNonBidiDialog(uint32_t value) const {
    if (!OpenOrCreate())
        return false;
    return Reg().WriteDword(kAppKey, Name("ShowNonBidiDialog"), value) == RegStatus::Ok;
}

std::optional<uint32_t> AppRegistry::ReadEnableActiveHelp() const {
    // A missing value is written and returned as 0xFFFF, not 1.
    return ReadDwordOrCreate("EnableActiveHelp", 0xFFFF);
}

bool AppRegistry::WriteEnableActiveHelp(uint32_t value) const {
    if (!OpenOrCreate())
        return false;
    return Reg().WriteDword(kAppKey, Name("EnableActiveHelp"), value) == RegStatus::Ok;
}

AppRegistry::SaveDirState AppRegistry::ReadCurrentSaveDir(std::string& folder) const {
    // Any open failure, including denied access, is reported as KeyMissing. folder is changed only
    // when the result is Ok.
    if (!OpenFull())
        return SaveDirState::KeyMissing;
    std::string text;
    if (Reg().ReadString(kAppKey, Name("CurrentSaveDir"), text) != RegStatus::Ok) {
        return SaveDirState::ValueUnreadable;
    }
    if (text.size() > kMaxStringValue)
        text.resize(kMaxStringValue);
    folder = text;
    return SaveDirState::Ok;
}

bool AppRegistry::WriteCurrentSaveDir(const std::string& folder) const {
    if (!OpenFull())
        return false;
    return Reg().WriteString(kAppKey, Name("CurrentSaveDir"), folder) == RegStatus::Ok;
}

// Same value as WriteCurrentSaveDir, but the key is created when it cannot be opened.
bool AppRegistry::StoreSaveDirectory(const std::string& folder) const {
    if (!OpenOrCreate())
        return false;
    return Reg().WriteString(kAppKey, Name("CurrentSaveDir"), folder) == RegStatus::Ok;
}

uint32_t AppRegistry::ReadResetDelay() const {
    uint32_t value = 0;
    // Reads without opening or creating the key, and under exchange::kResetDelayValue without
    // Name(), so no OEM suffix is added. Any read failure gives the default.
    if (Reg().ReadDword(kAppKey, exchange::kResetDelayValue, value) == RegStatus::Ok)
        return value;
    return exchange::kDefaultResetDelayMs;
}

}  // namespace nalo::app
