// The virtual printer's settings side: answers the settings read, applies settings writes (from the
// USB pipe and from parallel deliveries alike), the ports query and restore defaults, and keeps
// the settings state in the virtual machine's folder.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "sim/PrinterSettingsCatalogue.h"
#include "sim/PrinterSettingsRecords.h"
#include "sim/PrinterSettingsStore.h"
#include "sim/SettingsResponder.h"

namespace nalo::sim {

// Interface codes of the ports query.
constexpr uint8_t kPortCodeParallel = 0x00;
constexpr uint8_t kPortCodeUsb = 0x07;
constexpr uint8_t kPortCodeNetwork = 0x02;

// Statuses of a write acknowledgement (third data byte).
constexpr uint8_t kWriteApplied = 0x00;
constexpr uint8_t kWriteBadValue = 0x03;   // value outside the setting's values or range
constexpr uint8_t kWriteMalformed = 0x04;  // the packet does not hold the records it announces

struct PrinterSettingsConfig {
    // NPA names (any case) of the settings this printer variant lacks (e.g. no duplex unit):
    // reported with status 0x21, writes to them refused.
    std::vector<std::string> missingSettings;
    // Interface codes answered to the ports query, in order.
    std::vector<uint8_t> portCodes = {kPortCodeUsb, kPortCodeParallel};
    // Region whose factory defaults the printer starts from and restores.
    bool nonUs = false;
    RecordStyle style;
    // The settings read reply is padded to at least this many bytes when it reports a setting.
    size_t minReplySize = 100;
};

// Thread contract: every public member takes the object's own lock, so the printer's thread and a
// test may call it concurrently; Answer never calls back into the printer.
class PrinterSettings final : public SettingsResponder {
  public:
    // statePath: the state file (empty: memory only). The state is loaded from it; settings it
    // does not hold (or holds with a value the model does not allow) start at the region default.
    PrinterSettings(PrinterSettingsCatalogue catalogue, PrinterSettingsConfig config,
                    std::string statePath);

    // The state file of a printer on port in machineDir: "<machineDir>/settings-<port>.txt".
    static std::string StatePath(const std::string& machineDir, const std::string& port);

    std::optional<Bytes> Answer(const Bytes& packet, const CommandContext& context) override;

    // The whole settings read reply for these identifiers (the packet Answer gives for a read).
    Bytes ReadReply(const std::vector<uint16_t>& ids) const;
    // Current value bytes of a setting by NPA name (any case); empty when unknown.
    Bytes Value(const std::string& name) const;
    // Sets a value as a write would (false when refused); saved at once.
    bool SetValue(const std::string& name, const Bytes& value);
    // Every setting back to the region default; saved at once.
    void RestoreDefaults();

    const PrinterSettingsCatalogue& Catalogue() const { return catalogue_; }
    const PrinterSettingsConfig& Config() const { return config_; }

  private:
    bool IsMissing(const CatalogueSetting& s) const;
    const Bytes& DefaultOf(const CatalogueSetting& s) const;
    const Bytes& CurrentOf(const CatalogueSetting& s) const;
    // Checks and normalises a written value; false when the printer refuses it.
    bool Accept(const CatalogueSetting& s, const Bytes& value, Bytes* stored) const;
    uint8_t ApplyLocked(uint16_t id, const Bytes& value);
    Bytes ReadReplyLocked(const std::vector<uint16_t>& ids) const;
    Bytes WriteAckLocked(const Bytes& packet);
    void RestoreLocked();
    // Takes in what other processes stored since (under the store's file lock when changing).
    void RefreshLocked();
    bool SaveLocked() const;

    mutable std::mutex mutex_;
    const PrinterSettingsCatalogue catalogue_;
    const PrinterSettingsConfig config_;
    std::vector<std::string> missingUpper_;
    PrinterSettingsStore store_;  // guarded by mutex_
};

}  // namespace nalo::sim
