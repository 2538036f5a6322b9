// Writing a list of changed settings to a printer (through the link or the bidi library) or into
// a command file: offline, one write command per item, online.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "exchange/EnginePackets.h"
#include "exchange/Exchange.h"
#include "exchange/ExchangeState.h"
#include "link/Slc.h"
#include "platform/Platform.h"
#include "platform/WaitProgress.h"

namespace nalo::exchange {

namespace {

constexpr uint32_t kBidiSettlePauseMs = 2000;

// Buffer settings change the printer's memory layout; a command file never carries them.
bool IsBufferSetting(const std::string& item) {
    return item.find("USB.BUFFER") != std::string::npos ||
           item.find("PARALLEL.BUFFER") != std::string::npos;
}

// A USB printer that missed one online request gets another: leaving it offline stops its printing
// until someone walks up to it. Each attempt is bounded by the link's reply time-out.
constexpr int kUsbOnlineAttempts = 2;

// Asks the printer on the open port to go online again; true when it confirmed (a file port:
// when the online packet was written).
bool BringOnline(const std::string& port, int* lastResult) {
    // Only a USB printer answers; a file or parallel port gets the packet written once.
    const bool usb = port.compare(0, 3, "USB") == 0;
    const int attempts = usb ? kUsbOnlineAttempts : 1;
    for (int i = 0; i < attempts; ++i) {
        *lastResult = link::SlcOffline(port, 0);
        if (*lastResult == link::SLC_OK)
            return true;
    }
    return false;
}

// An offline request whose answer was lost may still have been carried out.
bool OfflineMayHaveHappened(int offlineResult) {
    return offlineResult == link::SLC_SEND_READFAIL || offlineResult == link::SLC_SEND_OVERFLOW;
}

}  // namespace

bool WriteOutcome::AllSent() const {
    for (const Item& i : items) {
        if (i.state == ItemState::Failed || i.state == ItemState::NotAttempted)
            return false;
    }
    return true;
}

int WritePrinterSettings(const std::string& port, std::vector<std::string>& items, int toFile,
                         WriteOutcome* outcomeOut) {
    EnsureTemplatesLoaded();
    EnsureBidiLoaded();
    ExchangeState& s = Exchange();
    WriteOutcome local;
    WriteOutcome& outcome = outcomeOut ? *outcomeOut : local;
    outcome = WriteOutcome();
    for (const std::string& item : items)
        outcome.items.push_back({item, WriteOutcome::ItemState::NotAttempted, 0});
    bool resetNeeded = false;
    bool bidi = s.useBidi && toFile == 0;

    int result = 0;
    uint16_t printerId = 0;
    // On a printer, a stop request (a signal) from here on ends the list and brings the printer
    // back online. A command file is not worth finishing: it is dropped and the old one stays.
    std::optional<OfflineWindow> window;
    if (toFile == 0)
        window.emplace();
    if (bidi) {
        printerId = FindBidiPrinter(port);
        if (!BidiSetOffline(port, true))
            outcome.offlineResult = -1;
        platform::Current().clock->SleepMs(kBidiSettlePauseMs);
    } else {
        int r = link::SlcOpenPort(port);
        if (r != 0 && r != 1)
            return -1;
        if (toFile == 0)
            BringBackIfLeftOffline(port);
        outcome.offlineResult = link::SlcOffline(port, 1);
        if (outcome.offlineResult != 0 && toFile == 1) {
            // offline.npa could not be written: the command file is dropped unfinished.
            link::SlcClosePort(port);
            outcome.fileError = link::SlcLastFileError();
            return -3;
        }
        if (outcome.offlineResult != 0) {
            if (OfflineMayHaveHappened(outcome.offlineResult)) {
                // The request went out and its answer was lost: the printer may be offline now.
                outcome.mayBeOffline = !BringOnline(port, &outcome.onlineResult);
                link::SlcClosePort(port);
                if (outcome.mayBeOffline)
                    return kWriteMayBeOffline;
            }
            return -3;
        }
        result = r;  // an empty list reports how the port opened
    }

    bool anyFailed = false;
    for (size_t index = 0; index < items.size(); ++index) {
        std::string& item = items[index];
        WriteOutcome::Item& record = outcome.items[index];
        if (StopRequested()) {
            // Interrupted: the rest stays unsent, and the printer goes back online below.
            anyFailed = true;
            break;
        }
        if (toFile == 1 && IsBufferSetting(item)) {
            resetNeeded = true;
            record.state = WriteOutcome::ItemState::Skipped;
            continue;
        }
        result = -3;
        item = UpperAscii(item);
        record.item = item;
        bool textOrNumeric = false;
        std::optional<ByteString> command = ComposeWriteCommand(item, &textOrNumeric);
        if (!command) {
            if (textOrNumeric)
                break;
            // No command for this value: nothing to send, and nothing failed.
            record.state = WriteOutcome::ItemState::Skipped;
            result = 0;
            continue;
        }
        uint8_t reply[kSmallReplyCapacity] = {};
        uint32_t replyLength = kSmallReplyCapacity;
        int sent = link::SLC_SEND_TOOLARGE;
        if (command->size() > UINT16_MAX) {
            // The link counts a command in 16 bits: a text this long cannot be sent whole, and
            // a command cut short must never reach the printer. Like any failed send, it does
            // not stop the list.
        } else if (bidi) {
            sent = s.bidi.sendBidi(s.bidi.appHandle, printerId, 0, NALO_BIDI_SEND_CODE, reply,
                                   &replyLength, command->data(),
                                   static_cast<uint32_t>(command->size()));
        } else {
            sent = link::SlcSendCommand(
                port, command->data(), static_cast<uint16_t>(command->size()), reply, &replyLength);
        }
        record.linkResult = sent;
        record.state = sent == 0 ? WriteOutcome::ItemState::Sent : WriteOutcome::ItemState::Failed;
        anyFailed = anyFailed || sent != 0;
        result = 0;
    }

    if (bidi) {
        outcome.mayBeOffline = !BidiSetOffline(port, false);
        outcome.onlineResult = outcome.mayBeOffline ? -1 : 0;
    } else {
        if (resetNeeded)
            platform::SleepWithProgress(*platform::Current().clock, Templates().resetDelayMs,
                                        "waiting for the printer's buffers");
        const bool online = BringOnline(port, &outcome.onlineResult);
        const int closed = link::SlcClosePort(port);
        if (toFile == 1) {
            // No printer to leave offline: the file either ends online and is saved, or the
            // old one stays.
            if (closed != link::SLC_OK) {
                outcome.fileError = link::SlcLastFileError();
                return kWriteFileNotSaved;
            }
        } else if (closed != link::SLC_OK) {
            // A parallel port is written only when it closes: what went before was collected,
            // not delivered.
            outcome.fileError = link::SlcLastFileError();
            return kWriteNotDelivered;
        } else {
            outcome.mayBeOffline = !online;
        }
    }
    if (outcome.mayBeOffline)
        return kWriteMayBeOffline;
    if (result == 0 && anyFailed)
        return kWriteItemsNotSent;
    return result;
}

}  // namespace nalo::exchange
