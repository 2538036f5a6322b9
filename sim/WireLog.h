// A virtual printer's wire log: every packet received and sent, appended in hex to a text file in
// the machine's folder so a person (or another process) can follow what went over the wire.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "sim/NpaStreamParser.h"

namespace nalo::sim {

// Not thread-safe: its printer calls it under its own lock.
class WireLog {
  public:
    // path: the log file; empty means no log.
    explicit WireLog(std::string path = "") : path_(std::move(path)) {}

    // "<ms> recv A5 00 04 50 E0 03 40" with " (start)", " (junk)", " (bad length)" or
    // " (truncated)" for items that are not plain packets.
    void Received(uint64_t ms, const StreamItem& item);
    // "<ms> send A5 00 04 40 E0 03 40".
    void Sent(uint64_t ms, const Bytes& bytes);
    // "<ms> # text": a remark (device gone, delivery begins, ...).
    void Note(uint64_t ms, const std::string& text);

    const std::string& Path() const { return path_; }

  private:
    void Line(uint64_t ms, const std::string& text);

    std::string path_;
    std::ofstream out_;
    bool failed_ = false;  // a write failed and was reported
};

}  // namespace nalo::sim
