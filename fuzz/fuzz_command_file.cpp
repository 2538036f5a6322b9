// Fuzz target: the command-file decoder over arbitrary bytes. Each input is copied into a heap
// block of exactly its size, so any read past the file's bytes is caught by AddressSanitizer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "exchange/CommandFileDecoder.h"
#include "exchange/Templates.h"

namespace {

using namespace nalo::exchange;

// Settings of every naming rule: listed values, a numeric range beside a fixed value, free text.
const TemplateState& Tables() {
    static const TemplateState* tables = [] {
        auto* t = new TemplateState;
        LoadTemplateLines(
            *t,
            {"FINISH.DUPLEX=0100", "QUALITY.TONERDARKNESS=0204", "SETUP.POWERSAVER=0207",
             "CUSTOM.NAME1=0208"},
            {"*FINISH.DUPLEX:OFF=00", "FINISH.DUPLEX:ON=01", "*QUALITY.TONERDARKNESS:1..8..10=0000",
             "SETUP.POWERSAVER:1..240=0000", "SETUP.POWERSAVER:DISABLED=FFFF", "CUSTOM.NAME1:="});
        return t;
    }();
    return *tables;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<uint8_t[]> exact(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(exact.get(), data, size);
    const CommandFileReport report = DecodeCommandFile(exact.get(), size, Tables());

    // Every entry points into the input, and a well-formed report has something in it.
    for (const CommandFileEntry& e : report.entries) {
        if (size > 0 && e.offset >= size)
            __builtin_trap();
        if (e.kind == CommandFileEntry::Kind::Setting && e.text.find(':') == std::string::npos) {
            __builtin_trap();
        }
        if (FormatCommandFileEntry(e).empty())
            __builtin_trap();
    }
    if (report.WellFormed() && (size == 0 || report.packets == 0))
        __builtin_trap();
    // A packet takes at least five bytes.
    if (report.packets * 5 > size)
        __builtin_trap();
    return 0;
}
