// What keeps a printer from being left offline when an operation is cut short: the stop request
// a signal handler makes, and the recovery of a printer that an earlier, killed process left
// offline.
#include <atomic>
#include <string>

#include "exchange/Exchange.h"
#include "link/Slc.h"

namespace nalo::exchange {

namespace {

std::atomic<bool> stopRequested{false};
std::atomic<bool> offlineWindow{false};

std::string& RecoveryNotice() {
    static std::string* notice = new std::string();
    return *notice;
}

}  // namespace

void RequestStop() {
    stopRequested.store(true);
}

bool StopRequested() {
    return stopRequested.load();
}

void ClearStopRequest() {
    stopRequested.store(false);
}

bool InOfflineWindow() {
    return offlineWindow.load();
}

OfflineWindow::OfflineWindow() {
    offlineWindow.store(true);
}

OfflineWindow::~OfflineWindow() {
    offlineWindow.store(false);
}

std::string TakeRecoveryNotice() {
    std::string notice;
    notice.swap(RecoveryNotice());
    return notice;
}

void BringBackIfLeftOffline(const std::string& port) {
    if (!link::SlcLeftOffline(port))
        return;
    const int result = link::SlcOffline(port, 0);
    std::string& notice = RecoveryNotice();
    if (!notice.empty())
        notice += "\n";
    notice += result == 0 ? "the printer on " + port +
                                " was still offline after an earlier operation; it is online again"
                          : "the printer on " + port +
                                " was still offline after an earlier operation and did not come "
                                "back online (result " +
                                std::to_string(result) + ")";
}

}  // namespace nalo::exchange
