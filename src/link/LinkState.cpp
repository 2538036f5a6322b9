// The process-wide link record and the port-kind rule.
#include "link/LinkState.h"

#include "platform/Clock.h"

namespace nalo::link {

std::string SlcLinkState::DevicePath() const {
    // The path is copied out under the mutex, so another thread never sees it half rewritten by
    // SetDevicePath.
    std::lock_guard<std::mutex> lock(devicePathMutex_);
    return usbDevicePath_;
}

void SlcLinkState::SetDevicePath(const std::string& path) {
    std::lock_guard<std::mutex> lock(devicePathMutex_);
    usbDevicePath_ = path;
}

void SlcLinkState::Reset() {
    initialised = false;
    osFamily = 0;
    responseWaitMs = kDefaultResponseWaitMs;
    openPortName.clear();
    portHandle = -1;
    unidirectional = false;
    tempFileName.clear();
    offlineFileName.clear();
    tempCounter = kFirstTempCounter;
    usbDeviceId.clear();
    commandFile.reset();
    lastFileError = 0;
    machineLock.reset();
    alertHandler = nullptr;
    // The log is cleared before the platform is replaced below, so it no longer holds the old
    // platform's system pointer.
    log.Clear();
    slots.Reset();
    {
        // The reader fields change under the reader's own mutex, because a reader thread may still
        // be reading them.
        std::lock_guard<std::mutex> lock(reader.mutex);
        reader.expecting = false;
        reader.ended = true;
        reader.activePipe.reset();
        reader.activePipePath.clear();
    }
    platform = platform::Platform();
    SetDevicePath(std::string());
}

SlcLinkState& LinkState() {
    // Never destroyed: a reader thread that outlives main() must still find its record.
    static SlcLinkState* state = new SlcLinkState();
    return *state;
}

platform::Clock& LinkClock() {
    static platform::SteadyClock fallback;
    platform::Clock* clock = LinkState().platform.clock;
    // Without a platform clock, this function's own steady clock is used instead.
    return clock ? *clock : fallback;
}

PortKind KindOfPort(const std::string& portName) {
    // Only the first three characters count, and case matters: "LPT1" is parallel, while "lpt1" or
    // "LP" is a file.
    if (portName.compare(0, 3, "LPT") == 0)
        return PortKind::Parallel;
    if (portName.compare(0, 3, "USB") == 0)
        return PortKind::Usb;
    return PortKind::File;
}

bool IsOpenPort(const SlcLinkState& state, const std::string& portName) {
    // An empty name never counts as open.
    return !state.openPortName.empty() && portName == state.openPortName;
}

}  // namespace nalo::link
