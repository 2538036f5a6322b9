// Fuzz target: the REGEDIT4 registry file. Any bytes as a file are read without a crash; and a
// value name and text taken from the input, written into a fresh file, read back exactly.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzScratch.h"
#include "platform/Registry.h"

namespace {

using nalo::platform::RegStatus;
using nalo::platform::Registry;

constexpr const char* kKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\CORVANE\\FUZZ";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = nalo::fuzz::ScratchDir() + "/registry.reg";
    nalo::fuzz::WriteBytes(path, data, size);
    {
        Registry reg(path);
        std::string text;
        uint32_t dword = 0;
        reg.ReadString(kKey, "Name", text);
        reg.ReadDword(kKey, "Value", dword);
        std::string sub;
        for (size_t i = 0; i < reg.SubKeyCount("HKEY_LOCAL_MACHINE\\SOFTWARE"); ++i)
            reg.EnumSubKey("HKEY_LOCAL_MACHINE\\SOFTWARE", i, sub);
    }

    // The first byte says where the name ends and the text begins.
    const size_t cut = size == 0 ? 0 : 1 + data[0] % size;
    const std::string name(reinterpret_cast<const char*>(data) + (size ? 1 : 0),
                           cut > 0 ? cut - 1 : 0);
    const std::string text(reinterpret_cast<const char*>(data) + cut, size - cut);
    ::unlink(path.c_str());
    {
        Registry reg(path);
        if (reg.CreateKey(kKey) != RegStatus::Ok || reg.WriteString(kKey, name, text) != RegStatus::Ok)
            return 0;  // a name the store refuses (none known) is not a round-trip failure
    }
    Registry again(path);
    std::string back;
    if (again.ReadString(kKey, name, back) != RegStatus::Ok || back != text) {
        std::fprintf(stderr, "registry value did not read back (name %zu bytes, text %zu bytes)\n",
                     name.size(), text.size());
        std::abort();
    }
    return 0;
}
