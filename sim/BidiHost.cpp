// Host callbacks of the stand-in bidi library over an open virtual machine.
#include "sim/BidiHost.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "sim/NpaStreamParser.h"

namespace nalo::sim {

namespace {

constexpr uint16_t kParallelIdBase = 0x100;
constexpr size_t kReadChunk = 4096;
constexpr uint8_t kAlertRecordSize = 6;

// Reads the decimal digits after the prefix. Anything that is not a digit, a value above 255, or
// no digits at all gives 0, which callers treat as no port: "LPT12" with prefix 3 gives 12, while
// "LPT" and "LPT1a" both give 0. The check inside the loop stops n from growing before it can
// overflow.
int PortNumber(const std::string& port, size_t prefix) {
    int n = 0;
    for (size_t i = prefix; i < port.size(); ++i) {
        if (port[i] < '0' || port[i] > '9')
            return 0;
        n = n * 10 + (port[i] - '0');
        if (n > 0xFF)
            return 0;
    }
    return n;
}

// Matches a request of at least 8 bytes whose bytes 4 to 6 hold one fixed command pattern. Byte 7
// then gives the requested state: nonzero asks for offline.
bool IsOfflineRequest(const uint8_t* request, uint32_t length, bool* offline) {
    if (length < 8 || request[4] != 0xE0 || request[5] != 0xE7 || request[6] != 0x0C)
        return false;
    *offline = request[7] != 0;
    return true;
}

}  // namespace

// USB printers go into printers_ before parallel ones. A port whose number is outside 1..255 is
// left out and cannot be reached. The table's callbacks are static and get back to this host
// through the context pointer.
BidiHost::BidiHost(VirtualMachine& machine) : machine_(machine) {
    const MachineConfig config = machine.Config();
    for (const auto& r : config.usb) {
        int n = r.PortNumber();
        if (n > 0 && n <= 0xFF)
            printers_.push_back({r.port, static_cast<uint16_t>(n), true});
    }
    for (const auto& r : config.parallel) {
        int n = PortNumber(r.port, 3);
        if (n > 0) {
            printers_.push_back({r.port, static_cast<uint16_t>(kParallelIdBase + n), false});
        }
    }
    table_.version = NALO_BIDI_HOST_VERSION;
    table_.context = this;
    table_.enumPrinters = &BidiHost::EnumPrinters;
    table_.exchange = &BidiHost::Exchange;
    table_.queryAlert = &BidiHost::QueryAlert;
}

// Visits printers in printers_ order and returns how many it visited.
int BidiHost::EnumPrinters(void* context, NaloBidiPrinterVisitor visit, void* visitContext) {
    auto* self = static_cast<BidiHost*>(context);
    int count = 0;
    for (const Printer& p : self->printers_) {
        visit(visitContext, p.port.c_str(), p.id);
        ++count;
    }
    return count;
}

int BidiHost::Exchange(void* context, uint16_t printerId, const uint8_t* request,
                       uint32_t requestLen, uint8_t* reply, uint32_t* replyLen) {
    auto* self = static_cast<BidiHost*>(context);
    // The capacity is read before *replyLen is zeroed, so every failure below leaves 0 in it. A
    // null reply is accepted only with zero capacity.
    if (replyLen == nullptr)
        return -1;
    const uint32_t capacity = *replyLen;
    *replyLen = 0;
    if (request == nullptr || requestLen == 0 || (reply == nullptr && capacity != 0))
        return -1;
    for (const Printer& p : self->printers_) {
        if (p.id != printerId)
            continue;
        *replyLen = capacity;
        return p.usb ? self->ExchangeUsb(p, request, requestLen, reply, replyLen)
                     : self->ExchangeParallel(p, request, requestLen, replyLen);
    }
    return -1;  // no such printer
}

// The request is still delivered when a reply is asked for. The -2 only tells the caller no answer
// will come. The requestLen check guards the read of byte 3.
int BidiHost::ExchangeParallel(const Printer& p, const uint8_t* request, uint32_t requestLen,
                               uint32_t* replyLen) {
    *replyLen = 0;
    auto input = machine_.Parallel(p.port);
    if (!input)
        return -1;
    std::vector<uint8_t> delivery;
    delivery.reserve(npa::kStartPacket.size() + requestLen);
    for (uint8_t b : npa::kStartPacket)
        delivery.push_back(b);
    delivery.insert(delivery.end(), request, request + requestLen);
    input->Deliver(delivery);
    const bool wantsReply = requestLen >= 4 && (request[3] & npa::kFlagResponseRequested) != 0;
    return wantsReply ? -2 : 0;
}

// Reads until nothing is pending, then Finish flushes what the parser still holds. The cancel flag
// is a constant false, so reads are never cancelled from here. Offline alerts only mark a pending
// alert; commands above the alert code are dropped.
bool BidiHost::Collect(VirtualPrinter& printer, uint16_t id, std::vector<Bytes>* packets) {
    NpaStreamParser parser;
    std::vector<StreamItem> items;
    std::vector<uint8_t> chunk(kReadChunk);
    const std::atomic<bool> notCancelled{false};
    bool ok = true;
    while (printer.PendingOutputBytes() > 0) {
        long n = printer.HostRead(chunk.data(), chunk.size(), notCancelled);
        if (n < 0) {
            ok = false;
            break;
        }
        parser.Feed(chunk.data(), static_cast<size_t>(n), items);
    }
    parser.Finish(items);
    for (StreamItem& item : items) {
        if (item.kind != StreamItem::Kind::Packet)
            continue;  // junk, cut-off packets
        const uint8_t command = npa::Command(item.bytes);
        if (command == npa::kCmdOfflineAlert) {
            NoteAlert(id);
        } else if (command < npa::kCmdOfflineAlert) {
            packets->push_back(std::move(item.bytes));
        }
    }
    return ok;
}

int BidiHost::ExchangeUsb(const Printer& p, const uint8_t* request, uint32_t requestLen,
                          uint8_t* reply, uint32_t* replyLen) {
    const uint32_t capacity = *replyLen;
    *replyLen = 0;
    auto printer = machine_.Printer(p.port);
    if (!printer)
        return -1;
    // Drained before writing, so an old answer still queued is not taken for this request's reply.
    std::vector<Bytes> stale;  // answers nobody read (alerts among them are kept)
    Collect(*printer, p.id, &stale);
    if (printer->HostWrite(npa::kStartPacket.data(), npa::kStartPacket.size()) != 0 ||
        printer->HostWrite(request, requestLen) != 0) {
        return -1;
    }
    // A request that asks for no response succeeds with an empty reply.
    if (requestLen < npa::kHeaderSize || (request[3] & npa::kFlagResponseRequested) == 0) {
        return 0;  // nothing to wait for
    }
    std::vector<Bytes> packets;
    if (!Collect(*printer, p.id, &packets))
        return -3;
    Bytes whole;
    bool complete = false;
    // The first packet is kept whole; each later one adds only its data and replaces the flags.
    // The first packet without the continuation flag ends the reply. A command-error flag on any
    // packet fails the whole exchange with -4.
    for (const Bytes& packet : packets) {
        const uint8_t flags = npa::Flags(packet);
        if ((flags & npa::kFlagsCommandError) == npa::kFlagsCommandError)
            return -4;
        if (whole.empty()) {
            whole = packet;
        } else {
            whole.insert(whole.end(), packet.begin() + npa::kHeaderSize, packet.end());
            whole[3] = flags;
        }
        if ((flags & npa::kFlagContinuation) == 0) {
            complete = true;
            break;
        }
    }
    if (!complete)
        return -3;  // no answer, or a reply cut short
    // The length field counts every byte after the first three. A 30-byte reply gets length 27,
    // written big-endian as 0x00, 0x1B in bytes 1 and 2.
    const size_t length = whole.size() - 3;
    if (length > 0xFFFF || whole.size() > capacity)
        return -5;
    whole[1] = static_cast<uint8_t>(length >> 8);
    whole[2] = static_cast<uint8_t>(length);
    std::memcpy(reply, whole.data(), whole.size());
    *replyLen = static_cast<uint32_t>(whole.size());

    bool offline = false;
    // An alert is noted only when the printer's state after the reply is the one the request asked
    // for.
    if (IsOfflineRequest(request, requestLen, &offline) && printer->Offline() == offline) {
        NoteAlert(p.id);
    }
    return 0;
}

// Locked because the callbacks may run on any thread.
void BidiHost::NoteAlert(uint16_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    pendingAlert_[id] = true;
}

int BidiHost::QueryAlert(void* context, uint32_t param, uint8_t* buf, uint32_t* len) {
    auto* self = static_cast<BidiHost*>(context);
    if (buf == nullptr || len == nullptr || *len < kAlertRecordSize)
        return -1;
    // With id 0, std::map order picks the lowest pending id, so USB printers come before parallel
    // ports. If none is pending, id stays 0 and the record reports no printer and no alert.
    uint16_t id = static_cast<uint16_t>(param >> 16);
    bool pending = false;
    {
        std::lock_guard<std::mutex> lock(self->mutex_);
        if (id == 0) {
            for (const auto& [printerId, flag] : self->pendingAlert_) {
                if (flag) {
                    id = printerId;
                    break;
                }
            }
        }
        auto it = self->pendingAlert_.find(id);
        if (it != self->pendingAlert_.end()) {
            pending = it->second;
            it->second = false;
        }
    }
    bool offline = false;
    // Offline comes from the device's live state. An unknown id leaves it false.
    for (const Printer& p : self->printers_) {
        if (p.id != id)
            continue;
        if (p.usb) {
            auto printer = self->machine_.Printer(p.port);
            offline = printer && printer->Offline();
        } else {
            auto input = self->machine_.Parallel(p.port);
            offline = input && input->Offline();
        }
    }
    // The caller's whole buffer is zeroed, and only the first six bytes are set, so byte 2 stays
    // 0.
    std::memset(buf, 0, *len);
    buf[0] = npa::kCmdOfflineAlert;
    buf[1] = offline ? 1 : 0;
    buf[3] = pending ? 1 : 0;
    buf[4] = static_cast<uint8_t>(id >> 8);
    buf[5] = static_cast<uint8_t>(id);
    *len = kAlertRecordSize;
    return 0;
}

}  // namespace nalo::sim
