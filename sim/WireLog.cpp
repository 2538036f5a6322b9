// Wire log lines.
#include "sim/WireLog.h"

#include <cstdio>

namespace nalo::sim {

void WireLog::Line(uint64_t ms, const std::string& text) {
    if (path_.empty())
        return;
    if (!out_.is_open())
        out_.open(path_, std::ios::app);
    out_ << ms << ' ' << text << '\n';
    out_.flush();  // another process may be reading the log while the printer runs
    if (!out_ && !failed_) {
        // The record is what tests and administrators trust: say once that it stopped.
        failed_ = true;
        std::fprintf(stderr, "virtual printer: the wire record %s cannot be written any more\n",
                     path_.c_str());
    }
}

void WireLog::Received(uint64_t ms, const StreamItem& item) {
    const char* note = "";
    switch (item.kind) {
        case StreamItem::Kind::Start:
            note = " (start)";
            break;
        case StreamItem::Kind::Packet:
            break;
        case StreamItem::Kind::Junk:
            note = " (junk)";
            break;
        case StreamItem::Kind::BadLength:
            note = " (bad length)";
            break;
        case StreamItem::Kind::Truncated:
            note = " (truncated)";
            break;
    }
    Line(ms, "recv " + npa::Hex(item.bytes) + note);
}

void WireLog::Sent(uint64_t ms, const Bytes& bytes) {
    Line(ms, "send " + npa::Hex(bytes));
}

void WireLog::Note(uint64_t ms, const std::string& text) {
    Line(ms, "# " + text);
}

}  // namespace nalo::sim
