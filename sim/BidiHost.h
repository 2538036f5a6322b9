// The host side of the stand-in bidirectional-communication library: the callback table through
// which the library reaches the printers of a virtual machine open in this process. Requests go
// through each printer's own pipe ends, so the printer's wire record shows them like any other.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "bidi/BidiApi.h"
#include "sim/VirtualMachine.h"

namespace nalo::sim {

// Printers, in machine.ini order, USB printers first: a USB printer's id is its port number
// (USB001 -> 1), a parallel port's is 0x100 + its number (LPT1 -> 0x101).
//   USB printer: the request goes to PIPE00 behind the start packet; the reply is read back from
//     PIPE01 and reassembled as the link would (header of the first packet, data of all, flags of
//     the last); alerts met on the way are taken aside, junk is skipped. A command error, a
//     printer that queues nothing, a vanished device or a reply over the caller's capacity fail.
//   Parallel port: the request is delivered to the port's input (start packet first) and carried
//     out there, but a parallel port cannot answer: a request that asks for a response fails
//     with nothing in the reply, one that does not succeeds.
// Alerts (queryAlert): an offline/online request that the printer carried out (its state after the
// reply is the one requested), and any offline alert (0xF0) read from the printer, leave an alert
// pending for that printer. The alert parameter names the printer by its high 16 bits (0: the
// first printer with an alert pending). The 6-byte alert record: F0, the printer's offline state
// (1 offline), 0, 1 when an alert was pending (cleared by the query) else 0, the printer id
// (big-endian).
//
// Thread contract: the callbacks may be called from any thread, one call at a time per printer
// (the printer's pipe ends are not shared between two requests); the host's own alert table is
// locked. The machine must outlive the host, and the host the loaded library.
class BidiHost {
  public:
    explicit BidiHost(VirtualMachine& machine);
    BidiHost(const BidiHost&) = delete;
    BidiHost& operator=(const BidiHost&) = delete;

    // The table for nalo::exchange::SetBidiHost (or BceAttachHost directly).
    const NaloBidiHost* Table() const { return &table_; }

    struct Printer {
        std::string port;
        uint16_t id = 0;
        bool usb = false;
    };
    const std::vector<Printer>& Printers() const { return printers_; }

  private:
    static int EnumPrinters(void* context, NaloBidiPrinterVisitor visit, void* visitContext);
    static int Exchange(void* context, uint16_t printerId, const uint8_t* request,
                        uint32_t requestLen, uint8_t* reply, uint32_t* replyLen);
    static int QueryAlert(void* context, uint32_t param, uint8_t* buf, uint32_t* len);

    int ExchangeUsb(const Printer& p, const uint8_t* request, uint32_t requestLen, uint8_t* reply,
                    uint32_t* replyLen);
    int ExchangeParallel(const Printer& p, const uint8_t* request, uint32_t requestLen,
                         uint32_t* replyLen);
    // Reads what the printer has queued, keeps the alerts and returns the packets that are not.
    // False when a read fails.
    bool Collect(VirtualPrinter& printer, uint16_t id, std::vector<Bytes>* packets);
    void NoteAlert(uint16_t id);

    VirtualMachine& machine_;
    std::vector<Printer> printers_;
    NaloBidiHost table_{};
    std::mutex mutex_;
    std::map<uint16_t, bool> pendingAlert_;  // guarded by mutex_
};

}  // namespace nalo::sim
