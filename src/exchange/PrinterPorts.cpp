// Asking a printer which host interfaces it has, and naming them.
#include "exchange/PrinterPorts.h"

#include <algorithm>
#include <cstring>

#include "exchange/EnginePackets.h"
#include "exchange/Exchange.h"
#include "exchange/ExchangeState.h"
#include "link/Slc.h"

namespace nalo::exchange {

std::string PrinterPortsText(const uint8_t* reply, size_t length) {
    std::string text = "Ports:";
    if (length > 6) {
        // The loop stops at whichever comes first, the received bytes or the count at byte 6; with
        // length 9 and reply[6] = 4, end is min(9, 11) = 9, so only the codes at bytes 7 and 8 are
        // read.
        size_t end = std::min(length, size_t{7} + reply[6]);
        for (size_t i = 7; i < end; ++i) {
            switch (reply[i]) {
                case 0:
                    text += "Parallel,";
                    break;
                case 7:
                    text += "USB,";
                    break;
                case 2:
                case 3:
                case 9:
                    text += "Network,";
                    break;
                default:
                    break;
            }
        }
    }
    // The text always holds at least "Ports:", so back() is safe; only a trailing comma left by
    // the last name is removed, and a reply with no known codes stays "Ports:".
    if (text.back() == ',')
        text.pop_back();
    return text;
}

bool QueryPrinterPorts(const std::string& port, char* out, size_t outSize) {
    ExchangeState& s = Exchange();
    uint8_t reply[kSmallReplyCapacity] = {};
    uint32_t replyLength = kSmallReplyCapacity;
    if (s.useBidi) {
        if (s.bidi.sendBidi(s.bidi.appHandle, FindBidiPrinter(port), 0, NALO_BIDI_SEND_CODE, reply,
                            &replyLength, kPortsQuery, sizeof kPortsQuery) != 0)
            replyLength = 0;
    } else {
        link::SlcOpenPort(port);
        if (link::SlcSendCommand(port, kPortsQuery, sizeof kPortsQuery, reply, &replyLength) != 0)
            replyLength = 0;
        link::SlcClosePort(port);
    }
    // A reported length beyond the buffer is cut to its capacity before parsing.
    replyLength = std::min(replyLength, kSmallReplyCapacity);
    std::string text = PrinterPortsText(reply, replyLength);
    if (out && outSize > 0) {
        // Cut to the caller's buffer: more than six interface names do not fit 64 bytes.
        size_t n = std::min(text.size(), outSize - 1);
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
    }
    // A failed send leaves a length of 0 and the text "Ports:", yet the result is still true.
    return true;
}

}  // namespace nalo::exchange
