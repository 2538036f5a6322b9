// How a virtual printer behaves on the wire: its fault switches, added latency and the few
// answers that differ between printers (model code, order of reply and alert, packet size).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nalo::sim {

// Fault switches; several may be on at once (bit set).
enum Fault : uint32_t {
    kFaultNone = 0,
    kFaultNoAnswer = 1u << 0,       // nothing is answered at all (packets are still recorded)
    kFaultCommandError = 1u << 1,   // every command is refused: reply flags 0x88, no effect
    kFaultAlertFF = 1u << 2,        // an alert with command 0xFF before each reply
    kFaultOtherAlert = 1u << 3,     // an alert 0xF1..0xFE before each reply
    kFaultGarbage = 1u << 4,        // junk bytes (no 0xA5) before each answer
    kFaultSplit = 1u << 5,          // reads end at odd byte boundaries, inside headers too
    kFaultOversize = 1u << 6,       // replies padded to more than 8192 bytes
    kFaultVanish = 1u << 7,         // the device disappears at the next read
    kFaultRejectOffline = 1u << 8,  // offline/online requests are answered but not carried out
};

struct FaultInfo {
    Fault fault;
    const char* name;         // as naloctl and machine.ini spell it
    const char* description;  // one line for --help
};

// Every fault switch, in a fixed order.
const std::vector<FaultInfo>& FaultTable();
// "no-answer" -> kFaultNoAnswer; nothing for an unknown name.
std::optional<Fault> FaultByName(const std::string& name);
// Names of the switches set in faults, joined by "," in table order ("" when none).
std::string FaultNames(uint32_t faults);
// Parses a "," list of names; nothing when one is unknown (its name in *bad when given).
std::optional<uint32_t> ParseFaultNames(const std::string& list, std::string* bad = nullptr);

struct PrinterBehaviour {
    uint32_t faults = kFaultNone;
    // Added before the first byte of every answer, through the printer's clock.
    uint32_t latencyMs = 0;
    // Byte 9 of the model query's reply.
    char modelCode = 'F';
    // Offline/online: the alert goes out before the reply instead of after it.
    bool alertFirst = false;
    // Largest data part of one reply packet; a longer reply goes out as continuation packets
    // (flag 0x20 on all but the last). 0: every reply in one packet.
    uint32_t continuationBytes = 0;
    // A switch made in the middle of an operation, at a known point: once the printer has handled
    // switchAfterPackets more packets (start packets not counted), laterFaults are switched on as
    // well. 0 packets: no later switch.
    uint32_t switchAfterPackets = 0;
    uint32_t laterFaults = kFaultNone;

    bool Has(Fault f) const { return (faults & f) != 0; }
    bool operator==(const PrinterBehaviour&) const = default;
};

}  // namespace nalo::sim
