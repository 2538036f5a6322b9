// Writing a list of changed settings to a printer (through the link or the bidi library) or into
// a command file: offline, one write command per item, online.
#include <cstdint>
#include <vector>

#include "exchange/EnginePackets.h"
#include "exchange/Exchange.h"
#include "exchange/ExchangeState.h"
#include "link/Slc.h"
#include "platform/Platform.h"

namespace nalo::exchange {

namespace {

constexpr uint32_t kBidiSettlePauseMs = 2000;

// Buffer settings change the printer's memory layout; a command file never carries them.
bool IsBufferSetting(const std::string& item) {
    return item.find("USB.BUFFER") != std::string::npos ||
           item.find("PARALLEL.BUFFER") != std::string::npos;
}

}  // namespace

int WritePrinterSettings(const std::string& port, std::vector<std::string>& items, int toFile) {
    EnsureTemplatesLoaded();
    EnsureBidiLoaded();
    ExchangeState& s = Exchange();
    bool resetNeeded = false;
    bool bidi = s.useBidi && toFile == 0;

    int result = 0;
    uint16_t printerId = 0;
    if (bidi) {
        printerId = FindBidiPrinter(port);
        BidiSetOffline(port, true);
        platform::Current().clock->SleepMs(kBidiSettlePauseMs);
    } else {
        int r = link::SlcOpenPort(port);
        if (r != 0 && r != 1)
            return -1;
        if (link::SlcOffline(port, 1) != 0)
            return -3;
        result = r;  // an empty list reports how the port opened
    }

    for (std::string& item : items) {
        if (toFile == 1 && IsBufferSetting(item)) {
            resetNeeded = true;
            continue;
        }
        result = -3;
        item = UpperAscii(item);
        bool textOrNumeric = false;
        std::optional<ByteString> command = ComposeWriteCommand(item, &textOrNumeric);
        if (!command) {
            if (textOrNumeric)
                break;
            // No command for this value: nothing to send, and nothing failed.
            result = 0;
            continue;
        }
        uint8_t reply[kSmallReplyCapacity] = {};
        uint32_t replyLength = kSmallReplyCapacity;
        if (command->size() > UINT16_MAX) {
            // The link counts a command in 16 bits: a text this long cannot be sent whole, and
            // a command cut short must never reach the printer. Like any failed send, it does
            // not stop the list.
        } else if (bidi) {
            s.bidi.sendBidi(s.bidi.appHandle, printerId, 0, NALO_BIDI_SEND_CODE, reply,
                            &replyLength, command->data(), static_cast<uint32_t>(command->size()));
        } else {
            link::SlcSendCommand(port, command->data(), static_cast<uint16_t>(command->size()),
                                 reply, &replyLength);
        }
        result = 0;
    }

    if (bidi) {
        BidiSetOffline(port, false);
    } else {
        if (resetNeeded)
            platform::Current().clock->SleepMs(Templates().resetDelayMs);
        link::SlcOffline(port, 0);
        link::SlcClosePort(port);
    }
    return result;
}

}  // namespace nalo::exchange
