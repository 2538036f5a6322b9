// The exchange's small operations: offline mode, restoring factory defaults, the bidi alert
// answer, and closing the engine at the end of the run.
#include "exchange/EnginePackets.h"
#include "exchange/Exchange.h"
#include "exchange/ExchangeState.h"
#include "link/Slc.h"

namespace nalo::exchange {

void SetOfflineMode(int flag) {
    ExchangeState& s = Exchange();
    s.offlineMode = flag != 0;
    // Leaving offline mode may only return to the bidi path when the library is actually there.
    s.useBidi = !s.offlineMode && s.bidi.Loaded();
}

int RestorePrinterDefaults(const std::string& port) {
    ExchangeState& s = Exchange();
    uint8_t reply[kSmallReplyCapacity] = {};
    uint32_t replyLength = kSmallReplyCapacity;
    if (s.useBidi) {
        BidiSetOffline(port, true);
        s.bidi.sendBidi(s.bidi.appHandle, FindBidiPrinter(port), 0, NALO_BIDI_SEND_CODE, reply,
                        &replyLength, kRestoreDefaults, sizeof kRestoreDefaults);
        BidiSetOffline(port, false);
    } else {
        link::SlcOpenPort(port);
        link::SlcOffline(port, 1);
        link::SlcSendCommand(port, kRestoreDefaults, sizeof kRestoreDefaults, reply, &replyLength);
        link::SlcOffline(port, 0);
        link::SlcClosePort(port);
    }
    return 0;
}

int OnBidiAlert(uint32_t param) {
    EnsureTemplatesLoaded();
    EnsureBidiLoaded();
    ExchangeState& s = Exchange();
    if (!s.bidi.Loaded())
        return 0;
    uint8_t buffer[kSmallReplyCapacity] = {};
    uint32_t length = kSmallReplyCapacity;
    s.bidi.queryAlerts(s.bidi.appHandle, static_cast<uint16_t>(param >> 16), param,
                       NALO_BIDI_ALERT_KIND, buffer, &length);
    if (buffer[3] == 1)
        s.alertEvent.Set();
    return 0;
}

int CloseSettingsEngine(const std::string& port) {
    EnsureTemplatesLoaded();
    TemplateState& t = Templates();
    t.readTemplates.clear();
    t.writeCommands.clear();
    t.valueNames.clear();
    int r = link::SlcClosePort(port);
    link::SlcShutdown();
    UnloadBidiLibrary();
    return r;
}

}  // namespace nalo::exchange
