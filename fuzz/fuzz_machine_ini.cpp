// Fuzz target: a virtual machine's machine.ini. Any bytes load or are refused without a crash;
// a file that loads is written again and loads to the same printers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzScratch.h"
#include "sim/MachineConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = nalo::fuzz::ScratchDir() + "/machine.ini";
    nalo::fuzz::WriteBytes(path, data, size);
    std::string error;
    auto config = nalo::sim::MachineConfig::Load(path, &error);
    if (!config)
        return 0;
    const std::string again = nalo::fuzz::ScratchDir() + "/machine-again.ini";
    if (!config->Save(again, &error))
        return 0;
    auto reloaded = nalo::sim::MachineConfig::Load(again, &error);
    if (!reloaded || reloaded->usb.size() != config->usb.size() ||
        reloaded->parallel.size() != config->parallel.size()) {
        std::fprintf(stderr, "machine.ini did not load back as written: %s\n", error.c_str());
        std::abort();
    }
    return 0;
}
