// Reading all settings in one request: the path (bidi library, offline defaults, or the printer
// link), the acceptability check with one reconnection, and the decoding of the reply.
#include <cstdint>
#include <vector>

#include "exchange/EnginePackets.h"
#include "exchange/Exchange.h"
#include "exchange/ExchangeState.h"
#include "exchange/SettingsReply.h"
#include "link/Slc.h"

namespace nalo::exchange {

namespace {

constexpr size_t kMinAcceptableReply = 100;

bool Acceptable(const uint8_t* reply, uint32_t length) {
    return length >= kMinAcceptableReply && reply[4] == 0xE0 && reply[5] == 0xB2;
}

}  // namespace

int ReadPrinterSettings(const std::string& port, TextTable& currentValues,
                        TextTable& supportedValues, int nonUs) {
    EnsureTemplatesLoaded();
    EnsureBidiLoaded();
    ExchangeState& s = Exchange();

    int r;
    if (s.useBidi)
        r = 0;
    else if (s.offlineMode)
        r = 1;
    else
        r = link::SlcOpenPort(port);
    if (r == 1) {
        GetModelDefaults(port, currentValues, nonUs);
        return 1;
    }
    if (r != 0)
        return -1;
    if (!s.useBidi)
        BringBackIfLeftOffline(port);

    ByteString request = BuildReadRequest(Templates().readTemplates, s.settingIdNames);
    // The link counts a command in 16 bits; a longer request must fail, not go out cut short.
    if (request.size() > UINT16_MAX)
        return -2;
    std::vector<uint8_t> reply(kReadReplyCapacity, 0);
    uint32_t replyLength = kReadReplyCapacity;

    if (s.useBidi) {
        int sent = s.bidi.sendBidi(s.bidi.appHandle, FindBidiPrinter(port), 0, NALO_BIDI_SEND_CODE,
                                   reply.data(), &replyLength, request.data(),
                                   static_cast<uint32_t>(request.size()));
        // A failed call received nothing; a length beyond the buffer is never believed.
        if (sent != 0)
            replyLength = 0;
        if (replyLength > kReadReplyCapacity)
            replyLength = kReadReplyCapacity;
    } else {
        if (link::SlcSendCommand(port, request.data(), static_cast<uint16_t>(request.size()),
                                 reply.data(), &replyLength) != 0)
            return -2;
        if (!Acceptable(reply.data(), replyLength)) {
            link::SlcClosePort(port);
            link::SlcOpenPort(port);
            replyLength = kReadReplyCapacity;
            int resent =
                link::SlcSendCommand(port, request.data(), static_cast<uint16_t>(request.size()),
                                     reply.data(), &replyLength);
            // A failed resend may leave the buffer and its length as they were before the call;
            // that stale content is not a reply.
            if (resent != 0 || !Acceptable(reply.data(), replyLength))
                return -2;
        }
    }

    DecodeSettingsReply(reply.data(), replyLength, s.settingIdNames, currentValues,
                        supportedValues);
    return 0;
}

}  // namespace nalo::exchange
