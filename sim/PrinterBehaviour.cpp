// Fault switch names and their help texts.
#include "sim/PrinterBehaviour.h"

namespace nalo::sim {

const std::vector<FaultInfo>& FaultTable() {
    // Built on the first call and returned by reference afterwards. Its order is the order in
    // which FaultNames joins names, and each name is what FaultByName and ParseFaultNames match.
    static const std::vector<FaultInfo> table = {
        {kFaultNoAnswer, "no-answer", "the printer answers nothing (no reply, no alert)"},
        {kFaultCommandError, "command-error",
         "every command is refused with a command-error reply (flags 0x88)"},
        {kFaultAlertFF, "alert-ff", "an alert with command 0xFF comes before each reply"},
        {kFaultOtherAlert, "other-alert",
         "an unrelated alert (command 0xF1 to 0xFE) comes before each reply"},
        {kFaultGarbage, "garbage", "junk bytes without 0xA5 come before each answer"},
        {kFaultSplit, "split", "reads end at odd byte boundaries, also inside a packet header"},
        {kFaultOversize, "oversize",
         "replies are padded to more than 8192 bytes (more than the host takes)"},
        {kFaultVanish, "vanish",
         "the device disappears at the next read (-ENODEV); later opens fail"},
        {kFaultRejectOffline, "reject-offline",
         "offline/online requests are answered but the printer keeps its state"},
    };
    return table;
}

std::optional<Fault> FaultByName(const std::string& name) {
    for (const auto& f : FaultTable()) {
        // The match is exact and case-sensitive, so "No-Answer" finds nothing.
        if (name == f.name)
            return f.fault;
    }
    return std::nullopt;
}

std::string FaultNames(uint32_t faults) {
    std::string s;
    for (const auto& f : FaultTable()) {
        // Bits with no table entry are skipped, so 0x21 gives "no-answer,split" and 0x200 gives
        // "".
        if (!(faults & f.fault))
            continue;
        if (!s.empty())
            s += ',';
        s += f.name;
    }
    return s;
}

std::optional<uint32_t> ParseFaultNames(const std::string& list, std::string* bad) {
    uint32_t faults = 0;
    size_t start = 0;
    // The <= reads the piece after the last comma too. Empty pieces are skipped, so "" gives 0 and
    // " split, no-answer ," gives 0x21. Only spaces are trimmed, a repeated name just sets its bit
    // again, and the first unknown name ends the parse.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos)
            comma = list.size();
        std::string name = list.substr(start, comma - start);
        while (!name.empty() && name.front() == ' ')
            name.erase(name.begin());
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        if (!name.empty()) {
            auto f = FaultByName(name);
            if (!f) {
                if (bad)
                    *bad = name;
                return std::nullopt;
            }
            faults |= *f;
        }
        start = comma + 1;
    }
    return faults;
}

}  // namespace nalo::sim
