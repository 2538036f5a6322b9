// Fuzz target: the settings read reply decoder (and the ports-reply text) over arbitrary bytes.
// Each input is copied into an exact-size buffer, so any read past the received bytes is caught.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "exchange/PrinterPorts.h"
#include "exchange/SettingsReply.h"
#include "exchange/Templates.h"

namespace {

using namespace nalo::exchange;

// Settings of every decoding flavour: listed values, a numeric range, free text.
void InstallTemplatesOnce() {
    static bool done = false;
    if (done)
        return;
    done = true;
    LoadTemplateLines(Templates(), {"S.LIST=0102", "S.NUM=0010", "S.TEXT=0020", "S.ONOFF=0030"},
                      {"S.LIST:V1=01", "*S.LIST:V2=02", "S.NUM:1..50..300=0000",
                       "S.TEXT:=", "S.ONOFF:OFF=00", "*S.ONOFF:ON=01"});
    Templates().loaded = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InstallTemplatesOnce();
    std::unique_ptr<uint8_t[]> exact(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(exact.get(), data, size);

    static const TextTable ids = {
        {"0102", "S.LIST"}, {"0010", "S.NUM"}, {"0020", "S.TEXT"}, {"0030", "S.ONOFF"}};
    TextTable current, supported;
    DecodeOutcome outcome = DecodeSettingsReply(exact.get(), size, ids, current, supported);
    // Every decoded record takes at least three bytes of the reply.
    if (size > kSettingsReplyHeader && outcome.records * 3 > size - kSettingsReplyHeader)
        __builtin_trap();
    if (current.size() != supported.size())
        __builtin_trap();

    std::string ports = PrinterPortsText(exact.get(), size);
    if (ports.compare(0, 6, "Ports:") != 0)
        __builtin_trap();
    return 0;
}
