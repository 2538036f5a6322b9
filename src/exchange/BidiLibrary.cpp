// Binding of the bidirectional-communication library: choosing the file by the OEM brand,
// loading it from the program's own library directory only, resolving its entry points, and the
// printer records and offline switching built on them.
#include <dlfcn.h>
#include <strings.h>

#include <cstring>
#include <vector>

#include "exchange/BidiHostHook.h"
#include "exchange/Exchange.h"
#include "exchange/ExchangeState.h"
#include "model/ModelFiles.h"
#include "platform/Platform.h"

namespace nalo::exchange {

namespace {

// The host table handed to BceAttachHost when a library is loaded; it is read and written only
// through GetBidiHost and SetBidiHost, and stays nullptr until someone sets it.
const NaloBidiHost* g_host = nullptr;

// The request BidiSetOffline sends byte for byte to take a printer offline; its length is also the
// length sent for the online request below, and the two arrays have the same size.
const uint8_t kBidiOffline[] = {0xA5, 0x00, 0x06, 0x5C, 0xE0, 0xE7, 0x0C, 0x01, 0x02};
const uint8_t kBidiOnline[] = {0xA5, 0x00, 0x06, 0x5C, 0xE0, 0xE7, 0x0C, 0x00, 0x00};
// After an offline request BidiSetOffline sleeps this long on the platform clock; no pause follows
// an online request.
constexpr uint32_t kBidiOfflinePauseMs = 2000;

// Looks up one exported symbol and casts it to the entry point's type; the result is nullptr when
// dlsym finds nothing, and every caller tests it.
template <typename Fn>
Fn Resolve(void* library, const char* name) {
    return reinterpret_cast<Fn>(dlsym(library, name));
}

}  // namespace

// Copies one record of the fixed BidiPrinterRecord size onto the exchange's printer list, so the
// caller's buffer must hold at least that many bytes; a null record adds nothing, and the result
// is 1 either way.
int AppendBidiPrinterRecord(const uint8_t* record) {
    if (record) {
        BidiPrinterRecord copy;
        std::memcpy(copy.data(), record, copy.size());
        Exchange().bidiPrinters.push_back(copy);
    }
    return 1;
}

std::string BidiRecordPortName(const BidiPrinterRecord& rec) {
    const char* name = reinterpret_cast<const char*>(rec.data() + NALO_BIDI_RECORD_PORT);
    // A name without its NUL ends at the record's end, never beyond it.
    return std::string(name, strnlen(name, rec.size() - NALO_BIDI_RECORD_PORT));
}

// The id is copied out with memcpy rather than read through a cast, so its offset inside the
// record needs no alignment; the bytes keep the host's byte order.
uint16_t BidiRecordPrinterId(const BidiPrinterRecord& rec) {
    uint16_t id;
    std::memcpy(&id, rec.data() + NALO_BIDI_RECORD_ID, sizeof id);
    return id;
}

void SetBidiHost(const NaloBidiHost* host) {
    g_host = host;
}
const NaloBidiHost* GetBidiHost() {
    return g_host;
}

// Compares the OEM string without regard to letter case; any other string, an empty one included,
// falls through to the last name. For example "arvo" gives "avabcomm", which LoadBidiLibrary turns
// into avabcomm.so.
std::string BidiLibraryName(const std::string& oem) {
    if (strcasecmp(oem.c_str(), "Corvane") == 0)
        return "cvabcomm";
    if (strcasecmp(oem.c_str(), "Arvo") == 0)
        return "avabcomm";
    if (strcasecmp(oem.c_str(), "Tavik") == 0)
        return "tvabcomm";
    return "durezeve";
}

// Leaves the exchange with an empty binding and bidi use off; when nothing is loaded it only
// clears that state.
void UnloadBidiLibrary() {
    ExchangeState& s = Exchange();
    if (s.bidi.library)
        dlclose(s.bidi.library);
    s.bidi = BidiBinding{};
    s.useBidi = false;
}

// The OEM comes from the first model file found, in the platform's model directory when one is
// set. Every failure returns false and leaves no library bound.
bool LoadBidiLibrary() {
    std::vector<std::string> files;
    if (const std::string& dir = platform::Current().modelDir; !dir.empty())
        model::FindModelFiles(files, dir);
    else
        model::FindModelFiles(files);
    if (files.empty())
        return false;
    std::string oem = model::ReadOemStringRaw(files.front());
    if (oem.empty())
        return false;

    // Only the program's own library directory, and only by an absolute path, so neither the
    // working directory nor a search path someone else controls can supply the library.
    const std::string& libDir = platform::Current().libDir;
    if (libDir.empty() || libDir.front() != '/')
        return false;
    std::string path = libDir;
    if (path.back() != '/')
        path += '/';
    path += BidiLibraryName(oem) + ".so";

    // Any earlier library is closed before the new one is opened, so a failure from here on leaves
    // the binding empty rather than stale.
    UnloadBidiLibrary();
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;

    BidiBinding b;
    b.library = library;
    // BceAttachHost is optional: a library without it is still used. One that has it gets the host
    // table, possibly nullptr, before any other call.
    if (auto attach = Resolve<BceAttachHostFn>(library, "BceAttachHost"))
        attach(g_host);

    b.registerApp = Resolve<BceRegisterAppFn>(library, "BceRegisterApp");
    if (!b.registerApp) {
        dlclose(library);
        return false;
    }
    // Registration is tried before the other entry points are resolved; -1 means the library
    // refused, and the handle is what every later send passes.
    b.appHandle = b.registerApp(0);
    if (b.appHandle == -1) {
        dlclose(library);
        return false;
    }
    b.unregisterApp = Resolve<BceUnregisterAppFn>(library, "BceUnregisterApp");
    b.sendBidi = Resolve<BceSendBidiFn>(library, "BceSendBidi");
    b.enumPrinters = Resolve<BceEnumPrintersFn>(library, "BceEnumPrinters");
    b.captureAlerts = Resolve<BceCaptureAlertsFn>(library, "BceCaptureAlerts");
    b.queryAlerts = Resolve<BceQueryAlertsFn>(library, "BceQueryAlerts");
    b.releaseAlerts = Resolve<BceReleaseAlertsFn>(library, "BceReleaseAlerts");
    // The six remaining entry points are all required; if one is missing the library is closed and
    // the binding stays empty.
    if (!b.unregisterApp || !b.sendBidi || !b.enumPrinters || !b.captureAlerts || !b.queryAlerts ||
        !b.releaseAlerts) {
        dlclose(library);
        return false;
    }
    Exchange().bidi = b;
    // A new binding starts with no alert pending, so a signal left from before cannot satisfy the
    // first wait.
    Exchange().alertEvent.Reset();
    return true;
}

// The load is tried at most once: bidiTried stays set even after a failure, so later calls return
// the first outcome without loading again.
bool EnsureBidiLoaded() {
    ExchangeState& s = Exchange();
    if (!s.bidiTried) {
        s.bidiTried = true;
        bool loaded = LoadBidiLibrary();
        // Offline mode chosen before the first load keeps every operation on the printer link.
        s.useBidi = loaded && !s.offlineMode;
    }
    return s.useBidi;
}

// Gives the id of the first record whose port name equals port exactly, letter case included; with
// no match it gives 0, which is then sent as the printer id.
uint16_t FindBidiPrinter(const std::string& port) {
    for (const auto& rec : Exchange().bidiPrinters)
        if (BidiRecordPortName(rec) == port)
            return BidiRecordPrinterId(rec);
    return 0;
}

// Gives false without sending when no library is bound, otherwise true only when sendBidi returns
// 0; the reply the library fills in is not read.
bool BidiSetOffline(const std::string& port, bool on) {
    const BidiBinding& b = Exchange().bidi;
    if (!b.Loaded())
        return false;
    uint8_t reply[64] = {};
    uint32_t replyLen = sizeof reply;
    const uint8_t* packet = on ? kBidiOffline : kBidiOnline;
    const int sent = b.sendBidi(b.appHandle, FindBidiPrinter(port), 0, NALO_BIDI_SEND_CODE, reply,
                                &replyLen, packet, sizeof kBidiOffline);
    // The pause follows an offline request whether or not the send succeeded.
    if (on)
        platform::Current().clock->SleepMs(kBidiOfflinePauseMs);
    return sent == 0;
}

}  // namespace nalo::exchange
