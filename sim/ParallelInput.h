// A virtual printer's parallel input: takes the byte stream delivered to a parallel port (a copy
// of the link's offline file, then of its collected commands), carries out what it receives and
// reports it, so command files and parallel deliveries are checked by a real consumer.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "sim/NpaStreamParser.h"
#include "sim/SettingsResponder.h"
#include "sim/WireLog.h"

namespace nalo::sim {

struct ParallelReport {
    // Everything received, in order, with offsets counted over all deliveries together.
    std::vector<StreamItem> items;
    // Offset at which each delivery began.
    std::vector<uint64_t> deliveryOffsets;
    // One line per fault in the stream: "offset 12: 4 bytes outside any packet", "offset 40:
    // packet without start packet before it", "offset 80: packet incomplete (6 of 9 bytes)".
    std::vector<std::string> errors;
    // Packets other than start packets, in order.
    std::vector<Bytes> commands;
    // The first command is the offline request; the last command is the online request.
    bool offlineFirst = false;
    bool onlineLast = false;
    // The printer's state after the stream (true: offline).
    bool offline = false;
};

// Thread contract: every member may be called from any thread; deliveries are taken one at a time.
class ParallelInput {
  public:
    // port: "LPT1" (for log remarks). clock: time stamps of the wire log. wireLogPath: empty for
    // no log file.
    ParallelInput(std::string port, platform::Clock* clock, std::string wireLogPath = "");

    // Commands other than the start packet and offline/online go to it (CommandContext.parallel
    // set; replies are dropped: a parallel port cannot answer).
    void SetResponder(std::shared_ptr<SettingsResponder> responder);

    // Takes one delivery (the bytes of one copy to the port) and carries out every complete
    // packet in it. The stream goes on across deliveries: a packet cut at the end of one is
    // completed by the next. Returns 0, or the refusal's errno (see RefuseDeliveries).
    int Deliver(const std::vector<uint8_t>& bytes);

    // Fault switch: a port whose printer is switched off or jammed. After `accepted` more
    // deliveries, every delivery is refused with `error` and nothing of it is received.
    // error 0 switches the fault off.
    void RefuseDeliveries(int error, unsigned accepted = 0);

    // What was received so far. A packet still incomplete at the end is reported as an error
    // (and kept: the next delivery may complete it).
    ParallelReport Report() const;
    bool Offline() const;
    // Forgets everything received (the printer's offline state stays).
    void Clear();

    // Parses a stream without carrying anything out (a delivery file read back from disk).
    static ParallelReport Parse(const std::vector<uint8_t>& bytes);

  private:
    // Fills report from the items and the parser's unfinished packet.
    static void Describe(const std::vector<StreamItem>& items, const NpaStreamParser& parser,
                         ParallelReport& report);

    const std::string port_;
    platform::Clock* clock_;
    mutable std::mutex mutex_;
    NpaStreamParser parser_;                        // guarded by mutex_
    std::vector<StreamItem> items_;                 // guarded by mutex_
    std::vector<uint64_t> deliveryOffsets_;         // guarded by mutex_
    bool offline_ = false;                          // guarded by mutex_
    std::shared_ptr<SettingsResponder> responder_;  // guarded by mutex_
    int refusal_ = 0;                               // guarded by mutex_
    unsigned acceptedBeforeRefusal_ = 0;            // guarded by mutex_
    WireLog log_;                                   // guarded by mutex_
};

}  // namespace nalo::sim
