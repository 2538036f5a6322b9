// The stand-in bidirectional-communication library: the seven entry points the exchange calls,
// served by the printers of the host process (the virtual machine) through the host table handed
// to BceAttachHost. A thin shim with no state of the program's own, so loading it twice or next to
// the core library duplicates nothing.
#include <cstring>
#include <mutex>
#include <set>

#include "bidi/BidiApi.h"

#define NALO_BIDI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Record bytes of this library's own (every byte not named by the interface is ours):
//   0-1  record size (host order), 2 record layout version, 3 port kind (kind codes below).
constexpr int kRecordVersion = 1;
constexpr uint8_t kPortKindOther = 0;
constexpr uint8_t kPortKindUsb = 1;
constexpr uint8_t kPortKindParallel = 2;

// Result codes (0 is success).
constexpr int kNoHost = 1;       // no host attached: there are no printers to reach
constexpr int kBadApp = 2;       // application handle not registered
constexpr int kBadArgument = 3;  // null buffer, wrong code or kind
constexpr int kNoAnswer = 4;     // the host could not deliver the request or got no reply

std::mutex g_mutex;
bool g_hasHost = false;    // guarded by g_mutex
NaloBidiHost g_host{};     // guarded by g_mutex; a copy, the caller's table may move
std::set<int16_t> g_apps;  // guarded by g_mutex
int16_t g_nextApp = 1;     // guarded by g_mutex

// The host table and whether app is registered, read under the lock; the callbacks themselves run
// without it (they may take their own locks and may block on a printer).
bool Snapshot(int16_t app, NaloBidiHost* host) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_hasHost || g_apps.count(app) == 0)
        return false;
    *host = g_host;
    return true;
}

// Why Snapshot refused: no host at all, or an unknown application handle.
int Failure() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return !g_hasHost ? kNoHost : kBadApp;
}

struct EnumVisit {
    BceEnumPrintersCallback callback;
    bool stopped = false;
};

uint8_t PortKind(const char* port) {
    if (std::strncmp(port, "USB", 3) == 0)
        return kPortKindUsb;
    if (std::strncmp(port, "LPT", 3) == 0)
        return kPortKindParallel;
    return kPortKindOther;
}

void VisitPrinter(void* context, const char* portName, uint16_t printerId) {
    auto* visit = static_cast<EnumVisit*>(context);
    if (visit->stopped || portName == nullptr)
        return;
    uint8_t record[NALO_BIDI_RECORD_SIZE] = {};
    const uint16_t size = NALO_BIDI_RECORD_SIZE;
    std::memcpy(record, &size, sizeof size);
    record[2] = kRecordVersion;
    record[3] = PortKind(portName);
    // Port names longer than the field are cut; the NUL always stays inside the field.
    size_t len = std::strlen(portName);
    if (len > NALO_BIDI_PORT_NAME_MAX - 1)
        len = NALO_BIDI_PORT_NAME_MAX - 1;
    std::memcpy(record + NALO_BIDI_RECORD_PORT, portName, len);
    std::memcpy(record + NALO_BIDI_RECORD_ID, &printerId, sizeof printerId);
    if (visit->callback(record) != 1)
        visit->stopped = true;
}

}  // namespace

NALO_BIDI_EXPORT int BceAttachHost(const NaloBidiHost* host) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (host == nullptr || host->version < NALO_BIDI_HOST_VERSION ||
        host->enumPrinters == nullptr || host->exchange == nullptr) {
        g_hasHost = false;
        return -1;
    }
    g_host = *host;
    g_hasHost = true;
    return 0;
}

// Without a host there is nothing to talk to, so registration fails and the program keeps to its
// own printer link.
NALO_BIDI_EXPORT int16_t BceRegisterApp(uint32_t reserved) {
    (void)reserved;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_hasHost)
        return -1;
    for (int tries = 0; tries < 0x7FFF; ++tries) {
        int16_t app = g_nextApp;
        g_nextApp = static_cast<int16_t>(g_nextApp == 0x7FFF ? 1 : g_nextApp + 1);
        if (g_apps.insert(app).second)
            return app;
    }
    return -1;
}

NALO_BIDI_EXPORT int BceUnregisterApp(int16_t app) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_apps.erase(app) ? 0 : kBadApp;
}

NALO_BIDI_EXPORT int BceSendBidi(int16_t app, uint16_t printerId, uint32_t zero, uint32_t code,
                                 uint8_t* reply, uint32_t* replyLen, const uint8_t* request,
                                 uint32_t requestLen) {
    if (replyLen == nullptr)
        return kBadArgument;
    const uint32_t capacity = *replyLen;
    *replyLen = 0;
    if (code != NALO_BIDI_SEND_CODE || zero != 0 || request == nullptr || requestLen == 0 ||
        (reply == nullptr && capacity != 0)) {
        return kBadArgument;
    }
    NaloBidiHost host;
    if (!Snapshot(app, &host))
        return Failure();
    uint32_t length = capacity;
    if (host.exchange(host.context, printerId, request, requestLen, reply, &length) != 0) {
        return kNoAnswer;
    }
    *replyLen = length <= capacity ? length : 0;
    return length <= capacity ? 0 : kNoAnswer;
}

NALO_BIDI_EXPORT int BceEnumPrinters(int16_t app, uint32_t flags,
                                     BceEnumPrintersCallback callback) {
    (void)flags;  // the only enumeration there is: every printer the host reaches
    if (callback == nullptr)
        return kBadArgument;
    NaloBidiHost host;
    if (!Snapshot(app, &host))
        return Failure();
    EnumVisit visit{callback};
    host.enumPrinters(host.context, VisitPrinter, &visit);
    return 0;
}

// Alerts are fetched by BceQueryAlerts when the program asks; this library posts no messages.
NALO_BIDI_EXPORT int BceCaptureAlerts(int16_t app, void* window, uint32_t message) {
    (void)window;
    (void)message;
    NaloBidiHost host;
    return Snapshot(app, &host) ? 0 : Failure();
}

NALO_BIDI_EXPORT int BceQueryAlerts(int16_t app, uint16_t hi, uint32_t param, uint32_t kind,
                                    uint8_t* buf, uint32_t* len) {
    (void)hi;  // the whole parameter names the alert
    if (len == nullptr)
        return kBadArgument;
    const uint32_t capacity = *len;
    *len = 0;
    if (kind != NALO_BIDI_ALERT_KIND || buf == nullptr || capacity < 4)
        return kBadArgument;
    NaloBidiHost host;
    if (!Snapshot(app, &host))
        return Failure();
    std::memset(buf, 0, capacity);
    if (host.queryAlert == nullptr) {
        *len = 4;  // no alert record: byte 3 stays 0
        return 0;
    }
    uint32_t length = capacity;
    if (host.queryAlert(host.context, param, buf, &length) != 0)
        return kNoAnswer;
    *len = length <= capacity ? length : capacity;
    return 0;
}

NALO_BIDI_EXPORT int BceReleaseAlerts(int16_t app) {
    NaloBidiHost host;
    return Snapshot(app, &host) ? 0 : Failure();
}
