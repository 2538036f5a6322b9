// Which candidate ports lead to a printer of the supported model: through the bidi library's
// printer list, or port by port through the printer link (parallel ports cannot answer).
#include <algorithm>
#include <cstring>
#include <vector>

#include "exchange/EnginePackets.h"
#include "exchange/Exchange.h"
#include "exchange/ExchangeState.h"
#include "link/Slc.h"

namespace nalo::exchange {

namespace {

bool IsModelCode(const uint8_t* reply, uint32_t length, const char* codes) {
    // The model code byte must lie within the received bytes. A zero byte is refused separately
    // because strchr would match the string's own terminator.
    if (length <= kModelCodeOffset)
        return false;
    char code = static_cast<char>(reply[kModelCodeOffset]);
    return code != '\0' && std::strchr(codes, code) != nullptr;
}

bool PreparatoryAccepted(const uint8_t* reply, uint32_t length) {
    // Accepted only when bytes 4, 5 and 6 are 0x03, 0x04 and 0x20; a reply shorter than seven
    // bytes never counts.
    return length >= 7 && reply[4] == 0x03 && reply[5] == 0x04 && reply[6] == 0x20;
}

void ProbeBidi(TextTable& models) {
    ExchangeState& s = Exchange();
    s.bidi.enumPrinters(s.bidi.appHandle, NALO_BIDI_ENUM_FLAGS, AppendBidiPrinterRecord);
    for (const BidiPrinterRecord& rec : s.bidiPrinters) {
        uint16_t id = BidiRecordPrinterId(rec);

        uint8_t reply[kSmallReplyCapacity] = {};
        uint32_t replyLength = kSmallReplyCapacity;
        int sent = s.bidi.sendBidi(s.bidi.appHandle, id, 0, NALO_BIDI_SEND_CODE, reply,
                                   &replyLength, kModelQuery, sizeof kModelQuery);
        // A bidi length beyond the buffer is not believed; it is cut to the buffer's capacity.
        if (replyLength > kSmallReplyCapacity)
            replyLength = kSmallReplyCapacity;
        // Only a successful send with a listed code adds the port; every other printer gets no
        // entry.
        if (sent == 0 && IsModelCode(reply, replyLength, kBidiModelCodes))
            models[BidiRecordPortName(rec)] = kSupportedModelText;
    }
}

// The buffer is zeroed before each send, so bytes left by an earlier reply cannot pass the checks.
// A failed send returns length 0, and the callers then see an empty reply. reply must hold
// kSmallReplyCapacity bytes.
uint32_t Send(const std::string& port, const uint8_t* packet, uint16_t length, uint8_t* reply,
              int* result) {
    uint32_t replyLength = kSmallReplyCapacity;
    std::memset(reply, 0, kSmallReplyCapacity);
    *result = link::SlcSendCommand(port, packet, length, reply, &replyLength);
    return *result == 0 ? replyLength : 0;
}

void ProbeUsbPort(const std::string& port, TextTable& models) {
    if (link::SlcOpenPort(port) != 0)
        return;
    uint8_t reply[kSmallReplyCapacity];
    int result;
    uint32_t length = Send(port, kPreparatory, sizeof kPreparatory, reply, &result);
    // The preparatory packet is sent a second time only when the first send succeeded but its
    // reply was not accepted.
    if (result == 0 && !PreparatoryAccepted(reply, length))
        Send(port, kPreparatory, sizeof kPreparatory, reply, &result);
    length = Send(port, kModelQuery, sizeof kModelQuery, reply, &result);
    // This path matches against kLinkModelCodes, not the bidi list.
    if (result == 0 && IsModelCode(reply, length, kLinkModelCodes))
        models[port] = kSupportedModelText;
    link::SlcClosePort(port);
}

}  // namespace

bool ProbePrinters(const TextTable& ports, TextTable& models) {
    EnsureBidiLoaded();
    if (Exchange().useBidi) {
        ProbeBidi(models);
        // In bidi mode the ports table is not consulted; the result reflects only the bidi
        // printers found.
        return !models.empty();
    }
    // Printer-key order, so that the ports are asked in the same order on every run.
    std::vector<std::pair<std::string, std::string>> sorted(ports.begin(), ports.end());
    std::sort(sorted.begin(), sorted.end());
    for (const auto& [key, port] : sorted) {
        // The kind is the port name's first three characters: "USB001" gives "USB". Ports of any
        // other kind get no entry.
        std::string kind = port.substr(0, 3);
        if (kind == "LPT")
            models[port] = kUnavailableText;
        else if (kind == "USB")
            ProbeUsbPort(port, models);
    }
    return !models.empty();
}

}  // namespace nalo::exchange
