// A private scratch folder for fuzz targets that must go through files, made once per process.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace nalo::fuzz {

inline const std::string& ScratchDir() {
    static const std::string* dir = [] {
        char tmpl[] = "/tmp/nalo-fuzz-XXXXXX";
        const char* made = mkdtemp(tmpl);
        return new std::string(made ? made : "/tmp");
    }();
    return *dir;
}

inline void WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace nalo::fuzz
