// Persists the virtual printer's settings state as "IDENTIFIER=VALUEHEX" lines, written atomically.
#include "sim/PrinterSettingsStore.h"

#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>

namespace nalo::sim {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool ParseHex(const std::string& text, Bytes* out) {
    if (text.size() % 2 != 0)
        return false;
    out->clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = HexDigit(text[i]);
        int lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out->push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return true;
}

}  // namespace

bool PrinterSettingsStore::Load() {
    values_.clear();
    if (path_.empty())
        return false;
    std::ifstream in(path_, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        size_t eq = line.find('=');
        Bytes id;
        Bytes value;
        if (eq != 4 || !ParseHex(line.substr(0, 4), &id) || !ParseHex(line.substr(5), &value)) {
            continue;
        }
        values_[static_cast<uint16_t>(id[0] << 8 | id[1])] = value;
    }
    return true;
}

bool PrinterSettingsStore::Save() const {
    if (path_.empty())
        return true;
    // Unique per process and per save, so two stores over the same folder never share a temporary.
    static std::atomic<unsigned> serial{0};
    std::string tmp = path_ + ".tmp" + std::to_string(static_cast<long>(getpid())) + "-" +
                      std::to_string(serial.fetch_add(1));
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << "# virtual printer settings: identifier=value bytes\n";
        char buf[8];
        for (const auto& [id, value] : values_) {
            std::snprintf(buf, sizeof buf, "%04X=", id);
            out << buf;
            for (uint8_t b : value) {
                std::snprintf(buf, sizeof buf, "%02X", b);
                out << buf;
            }
            out << '\n';
        }
        out.flush();
        if (!out) {
            out.close();
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path_.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

const Bytes* PrinterSettingsStore::Get(uint16_t id) const {
    auto it = values_.find(id);
    return it == values_.end() ? nullptr : &it->second;
}

}  // namespace nalo::sim
