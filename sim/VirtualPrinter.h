// A virtual USB printer, transport side: it consumes the NPA byte stream written to PIPE00,
// answers on PIPE01 in reads of at most the size asked for, takes itself offline and online with
// reply and alert, records every packet it received (the wire record, the tests' oracle) and
// misbehaves on request (fault switches, latency). Commands it does not know go to its
// SettingsResponder.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/virtual/VirtualUsbBus.h"
#include "sim/NpaStreamParser.h"
#include "sim/PrinterBehaviour.h"
#include "sim/SettingsResponder.h"
#include "sim/WireLog.h"

namespace nalo::sim {

struct VirtualPrinterConfig {
    std::string port = "USB001";  // for log remarks only
    std::string usbId = platform::virt::kDefaultUsbId;
    std::string serial;  // empty: none
    int portNumber = 1;  // names the instance of a printer without serial
    // IEEE 1284 device ID text (no length prefix).
    std::string deviceId = "MFG:Corvane;CMD:NPAP,PCL,PJL;MODEL:Corvane Q380;CLS:PRINTER;";
    std::string wireLogPath;  // empty: no log file
    // Where the printer keeps its offline state, so that a later process of the machine finds a
    // printer that an earlier one left offline (the file exists while it is offline). Empty: the
    // state lives in memory only.
    std::string offlineStatePath;
    PrinterBehaviour behaviour;
};

// What the printer answers and how, byte for byte (flags 0x40 on every reply and alert):
//   alert registration  A5 00 04 50 E0 03 40  -> A5 00 04 40 E0 03 40
//   deregistration      A5 00 04 50 E0 03 00  -> A5 00 04 40 E0 03 00
//   offline / online    A5 00 06 50 E0 E7 0C r 00 -> reply A5 00 06 40 E0 E7 0C r a and, while
//                       registered, alert A5 00 06 40 F0 03 40 00 s; a: 1 when the request was
//                       carried out, 0 when refused (the link reads a reply's ninth byte 1 as
//                       "taken", for online as well); s: the state now, 1 offline, 0 online;
//                       reply first unless behaviour.alertFirst
//   preparatory         A5 00 06 50 03 04 20 20 20 -> A5 00 06 40 03 04 20 20 20
//   model query         A5 00 06 50 E0 EB 00 00 B2 -> A5 00 07 40 E0 EB 00 00 B2 <model code>
//   anything else       the SettingsResponder's reply; unknown: A5 00 02 88 <command>
// Packets without flag 0x10 get no reply (their effect still takes place); start packets are
// taken silently.
//
// Thread contract: every member may be called from any thread; one thread may read PIPE01 while
// another writes PIPE00. Create it with Create(): its pipes keep it alive.
class VirtualPrinter final : public platform::virt::VirtualUsbDevice,
                             public std::enable_shared_from_this<VirtualPrinter> {
  public:
    // clock: paces latency; must outlive the printer.
    static std::shared_ptr<VirtualPrinter> Create(VirtualPrinterConfig config,
                                                  platform::Clock* clock);

    // VirtualUsbDevice.
    std::string Instance() const override { return instance_; }
    bool Present() override;
    std::string DeviceId() override { return config_.deviceId; }
    // PIPE00 takes writes, PIPE01 gives reads. ENODEV when the device has vanished, ENOENT for
    // another pipe name.
    std::unique_ptr<platform::UsbPipe> OpenPipe(const std::string& pipeName, int* error) override;

    const VirtualPrinterConfig& Config() const { return config_; }

    // Takes effect at once: a pending read sees a new fault switch or latency on its next step.
    // Setting vanish wakes a pending read, which fails with -ENODEV; clearing it plugs the device
    // in again (pending answers, half-received packets and the alert registration are gone).
    void SetBehaviour(const PrinterBehaviour& behaviour);
    PrinterBehaviour Behaviour() const;
    void SetResponder(std::shared_ptr<SettingsResponder> responder);

    bool Offline() const;
    bool AlertRegistered() const;
    bool Vanished() const;

    // The wire record: every item received, in order, start packets and stray bytes included
    // (their kind says which).
    std::vector<StreamItem> WireRecord() const;
    // The packets received other than start packets (what the host asked), in order.
    std::vector<Bytes> ReceivedCommands() const;
    // Every transfer queued for the host, in order (a transfer is one packet, with the junk bytes
    // of the garbage fault in front of it when that is on).
    std::vector<Bytes> SentTransfers() const;
    void ClearRecords();
    // Bytes queued for the host and not read yet.
    size_t PendingOutputBytes() const;
    // Reads waiting for bytes right now (tests wait for a reader to block before cancelling it).
    size_t BlockedReads() const;

    // The byte-level ends of the pipes (the daemon may use them directly).
    // Host writes count bytes: 0, or -ENODEV when the device has vanished.
    int HostWrite(const uint8_t* data, size_t count);
    // Host reads at most capacity bytes; blocks until bytes are ready, the device vanishes or
    // cancelled becomes true (then -ECANCELED; call WakeReaders() after setting it).
    long HostRead(uint8_t* buffer, size_t capacity, const std::atomic<bool>& cancelled);
    void WakeReaders();

    VirtualPrinter(VirtualPrinterConfig config, platform::Clock* clock);  // use Create

  private:
    struct Transfer {
        Bytes bytes;
        size_t pos = 0;
    };
    struct Answer {
        uint64_t id = 0;
        bool paced = false;     // the latency before it has passed
        bool followUp = false;  // second half of an offline/online answer, held back a moment
        std::deque<Transfer> transfers;
    };

    // All below: mutex_ held.
    void Handle(const Bytes& packet);
    void QueueAnswer(std::vector<Bytes> packets, bool followUp = false);
    std::vector<Bytes> SplitReply(const Bytes& reply) const;
    void Vanish();
    size_t TakeBytes(uint8_t* buffer, size_t capacity);
    // Wakes blocked host reads, holding the clock for them until they run.
    void NotifyReaders();

    const VirtualPrinterConfig config_;
    const std::string instance_;
    platform::Clock* clock_;

    mutable std::mutex mutex_;
    std::condition_variable readable_;
    platform::BlockedReaders blocked_;              // guarded by mutex_
    PrinterBehaviour behaviour_;                    // guarded by mutex_
    std::shared_ptr<SettingsResponder> responder_;  // guarded by mutex_
    NpaStreamParser parser_;                        // guarded by mutex_
    WireLog log_;                                   // guarded by mutex_
    std::vector<StreamItem> record_;                // guarded by mutex_
    std::vector<Bytes> sent_;                       // guarded by mutex_
    std::deque<Answer> output_;                     // guarded by mutex_
    uint64_t nextAnswerId_ = 1;                     // guarded by mutex_
    bool offline_ = false;                          // guarded by mutex_
    void KeepOfflineState();                        // mutex_ held
    bool registered_ = false;                       // guarded by mutex_
    bool vanished_ = false;                         // guarded by mutex_
    uint8_t nextOtherAlert_ = 0xF1;                 // guarded by mutex_
    size_t splitIndex_ = 0;                         // guarded by mutex_
    size_t blockedReads_ = 0;                       // guarded by mutex_
};

}  // namespace nalo::sim
