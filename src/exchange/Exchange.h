// The settings exchange's operations: read all settings in one request, write changed settings
// (to a printer or into a command file), probe ports, and the small operations (offline mode,
// ports query, factory defaults, bidi alerts, closing the engine). Only one operation runs at a
// time; results are integers, never messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "exchange/Templates.h"

namespace nalo::exchange {

// 0 answered (tables updated), 1 no read-back (regional defaults copied), -1 port, -2 exchange.
int ReadPrinterSettings(const std::string& port, TextTable& currentValues,
                        TextTable& supportedValues, int nonUs);

// Results of WritePrinterSettings beyond 0, -1 and -3.
constexpr int kWriteItemsNotSent = -4;  // the printer is online again, but an item was not sent
// The printer did not confirm that it is online again.
constexpr int kWriteMayBeOffline = -5;
// The command file (or offline.npa) could not be saved; the old files stay as they were.
constexpr int kWriteFileNotSaved = -6;
// A write-only (parallel) port refused the delivery after it opened; fileError says why. When
// the offline file went through and the settings did not, the printer may be offline.
constexpr int kWriteNotDelivered = -7;

// What became of each item of a write, in list order, and of the printer's state at the end.
struct WriteOutcome {
    enum class ItemState {
        Sent,          // the printer (or the file) took the command
        Failed,        // the send failed; linkResult says how
        NotAttempted,  // the list stopped before this item, or the printer never went offline
        Skipped,       // not for this destination (a buffer setting in a command file) or no
                       // command exists for the value: nothing to send
    };
    struct Item {
        std::string item;  // as sent (upper-cased)
        ItemState state = ItemState::NotAttempted;
        int linkResult = 0;  // the link's (or the bidi library's) result of the send
    };
    std::vector<Item> items;
    // The printer was asked to go offline and did not confirm that it is online again.
    bool mayBeOffline = false;
    int offlineResult = 0;  // the link's result of the offline request
    int onlineResult = 0;   // of the last online request (0 when none was needed)
    int fileError = 0;      // a command file not saved or a parallel delivery refused: the errno

    bool AllSent() const;
};

// items: NAME:VALUE texts, upper-cased in place. toFile = 1: port is the command file's path.
// 0 every item sent and the printer online again; -1 port cannot be opened; -3 offline failed or
// a text/numeric setting has no command; kWriteItemsNotSent; kWriteMayBeOffline (takes precedence
// over the others); kWriteFileNotSaved for a command file; kWriteNotDelivered for a parallel port.
// Whatever happened after the printer was asked to go offline, it is asked to go online again
// before the call returns. outcome (optional) receives the details.
int WritePrinterSettings(const std::string& port, std::vector<std::string>& items, int toFile,
                         WriteOutcome* outcome = nullptr);

// Asks a running write to stop sending settings and bring the printer back online (only an
// atomic store: safe in a signal handler). Cleared with ClearStopRequest.
void RequestStop();
bool StopRequested();
void ClearStopRequest();
// Whether a write is between taking a printer offline and bringing it back (a stop request is
// then worth waiting for); safe in a signal handler.
bool InOfflineWindow();
class OfflineWindow {
  public:
    OfflineWindow();
    ~OfflineWindow();
    OfflineWindow(const OfflineWindow&) = delete;
    OfflineWindow& operator=(const OfflineWindow&) = delete;
};

// On an open printer port: when an earlier process was killed while the printer was offline,
// brings it online now and keeps a notice of it for the front end (TakeRecoveryNotice).
void BringBackIfLeftOffline(const std::string& port);
// The notices since the last call, one a line ("" for none).
std::string TakeRecoveryNotice();

// ports: printer key -> port name. models receives port name -> model text. True when models
// is not empty afterwards.
bool ProbePrinters(const TextTable& ports, TextTable& models);

void SetOfflineMode(int flag);

// out receives "Ports:" and the interface names, cut to fit outSize bytes (NUL included).
bool QueryPrinterPorts(const std::string& port, char* out, size_t outSize);

int RestorePrinterDefaults(const std::string& port);
int OnBidiAlert(uint32_t param);
int CloseSettingsEngine(const std::string& port);

// Bidirectional-communication library binding.
bool EnsureBidiLoaded();
bool LoadBidiLibrary();
uint16_t FindBidiPrinter(const std::string& port);
// True when the library took the request.
bool BidiSetOffline(const std::string& port, bool on);

// The end of a session: the link ended (link::SlcEnd), the library unloaded, the library's host
// table forgotten, and the exchange (templates included) back at its start state, so that the
// next session starts afresh on its own machine.
void EndSettingsEngine();

// Unloads the library and returns the exchange (templates included) to its start state (tests).
void ResetExchangeForTests();

}  // namespace nalo::exchange
