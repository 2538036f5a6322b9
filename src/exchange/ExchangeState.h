// The exchange's process-wide state in one resettable record: offline mode, the bidi binding and
// its printer records, and the identifier-to-name table of the last read request. The free
// functions of Exchange.h work on the one default instance.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "exchange/AlertEvent.h"
#include "bidi/BidiApi.h"
#include "exchange/Templates.h"

namespace nalo::exchange {

using BidiPrinterRecord = std::array<uint8_t, NALO_BIDI_RECORD_SIZE>;

// The loaded bidirectional-communication library: its handle and resolved entry points.
struct BidiBinding {
    void* library = nullptr;  // dlopen handle; null when not loaded
    int16_t appHandle = -1;   // from BceRegisterApp
    BceRegisterAppFn registerApp = nullptr;
    BceUnregisterAppFn unregisterApp = nullptr;
    BceSendBidiFn sendBidi = nullptr;
    BceEnumPrintersFn enumPrinters = nullptr;
    BceCaptureAlertsFn captureAlerts = nullptr;
    BceQueryAlertsFn queryAlerts = nullptr;
    BceReleaseAlertsFn releaseAlerts = nullptr;

    bool Loaded() const { return library != nullptr; }
};

// No lock: the program never runs two exchange operations at the same time. alertEvent is the
// only member touched from another thread (it locks itself).
struct ExchangeState {
    bool offlineMode = false;  // no port is opened for reading; reads give regional defaults
    bool useBidi = false;      // settings travel through the bidi library
    bool bidiTried = false;    // EnsureBidiLoaded has run LoadBidiLibrary
    TextTable settingIdNames;  // four-hex-digit identifier -> NPA name, from read requests
    std::vector<BidiPrinterRecord> bidiPrinters;  // appended by every bidi enumeration
    BidiBinding bidi;
    AlertEvent alertEvent;
};

ExchangeState& Exchange();  // the process's instance

// Unloads the bidi library (if loaded) and clears the binding; useBidi becomes false.
void UnloadBidiLibrary();

// Printer records: the enumeration callback that appends a copy to bidiPrinters (returns 1), and
// the two fields the exchange reads. The port name ends at its NUL or at the record's end.
int AppendBidiPrinterRecord(const uint8_t* record);
std::string BidiRecordPortName(const BidiPrinterRecord& record);
uint16_t BidiRecordPrinterId(const BidiPrinterRecord& record);

// Library file name (without directory and suffix) chosen by the OEM brand: a case-insensitive
// comparison of the whole brand text; unknown brands get the generic library.
std::string BidiLibraryName(const std::string& oemString);

}  // namespace nalo::exchange
