// The exchange's default state instance, its end at the close of a session, and its reset for
// tests.
#include "exchange/ExchangeState.h"
#include "exchange/BidiHostHook.h"

#include "exchange/Exchange.h"
#include "link/Slc.h"

namespace nalo::exchange {

ExchangeState& Exchange() {
    static ExchangeState state;
    return state;
}

namespace {

void ResetState() {
    UnloadBidiLibrary();
    ExchangeState& s = Exchange();
    s.offlineMode = false;
    s.useBidi = false;
    s.bidiTried = false;
    s.settingIdNames.clear();
    s.bidiPrinters.clear();
    s.alertEvent.Reset();
    // The host table belongs to a virtual machine that a test may already have destroyed.
    SetBidiHost(nullptr);
    ResetTemplates();
}

}  // namespace

void EndSettingsEngine() {
    link::SlcEnd();
    ResetState();
}

void ResetExchangeForTests() {
    ResetState();
}

}  // namespace nalo::exchange
