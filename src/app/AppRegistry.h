// The application's own registry values under "Software\Corvane\Nalo Setup\NALO80", each name
// followed by the OEM brand suffix of the selected model (except ResetDelay), read and written
// with the key handling that each reader and writer of the program relies on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "exchange/AppKey.h"
#include "platform/Registry.h"

namespace nalo::app {

inline constexpr const char* kAppKey = exchange::kAppKey;

// Works on platform::Current().registry at the time of each call. Not thread-safe beyond what the
// registry store itself guarantees; the program uses it from the user-interface thread.
class AppRegistry {
  public:
    explicit AppRegistry(std::string oemSuffix = "") : suffix_(std::move(oemSuffix)) {}

    const std::string& Suffix() const { return suffix_; }

    // Opens the key with full access: Ok, NotFound (first start) or AccessDenied (the user may
    // not change the store, i.e. is no administrator).
    platform::RegStatus CheckRights() const;

    // RegionalSettings: the key is created when it cannot be opened; a missing value (or one the
    // key had to be created for) is written as "US" and used as "US". At most 259 characters.
    std::string ReadRegionalSetting() const;
    // Writes RegionalSettings through the key opened with full access (never created). False
    // when the key did not open or the write failed.
    bool WriteRegionalSetting(const std::string& text) const;

    // ShowNonBidiDialog: nothing when the key can be neither opened nor created; 1 (written)
    // when the value is missing.
    std::optional<uint32_t> ReadShowNonBidiDialog() const;
    // Writes ShowNonBidiDialog, creating the key when it cannot be opened.
    bool WriteShowNonBidiDialog(uint32_t value) const;

    // EnableActiveHelp: key created when missing; a missing value is written as 0xFFFF (on).
    // Nothing when the key can be neither opened nor created.
    std::optional<uint32_t> ReadEnableActiveHelp() const;
    bool WriteEnableActiveHelp(uint32_t value) const;

    // CurrentSaveDir as the save command reads it: the key opened with full access, never
    // created.
    enum class SaveDirState { KeyMissing, ValueUnreadable, Ok };
    SaveDirState ReadCurrentSaveDir(std::string& folder) const;
    // Writes CurrentSaveDir through the key only when it opens (the save command).
    bool WriteCurrentSaveDir(const std::string& folder) const;
    // Writes CurrentSaveDir, creating the key when it cannot be opened (the start-up).
    bool StoreSaveDirectory(const std::string& folder) const;

    // ResetDelay (milliseconds, no suffix): 5000 when missing; never written by the program.
    uint32_t ReadResetDelay() const;

  private:
    std::string Name(const char* base) const { return base + suffix_; }
    // Opens the key with full access, creating it when it cannot be opened. False when neither
    // worked.
    bool OpenOrCreate(bool* created = nullptr) const;
    bool OpenFull() const;
    // A DWORD value read through a key opened or created with full access; when the value is
    // missing (or the key had to be created) it is written as whenMissing and that is returned.
    std::optional<uint32_t> ReadDwordOrCreate(const char* baseName, uint32_t whenMissing) const;

    std::string suffix_;
};

}  // namespace nalo::app
