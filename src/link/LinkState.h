// SlcLinkState: the one process-wide record behind the link's procedural operations, resettable
// so that tests (and a front end that switches machines) start from a never-initialised link.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "link/DiagnosticLog.h"
#include "link/ResponseSlots.h"
#include "platform/AtomicFile.h"
#include "platform/MachineLock.h"
#include "platform/Platform.h"

namespace nalo::link {

// Field limits of the port record; longer names are refused rather than cut.
constexpr size_t kMaxPathText = 260;    // openPortName, tempFileName, offlineFileName
constexpr size_t kMaxDevicePath = 255;  // usbDevicePath
constexpr size_t kMaxDeviceId = 4095;   // usbDeviceId

constexpr uint32_t kDefaultResponseWaitMs = 12000;
constexpr unsigned kFirstTempCounter = 32;

// The USB reader thread's controls (G_hTransactionInfo and what it guards).
struct ReaderControl {
    std::mutex mutex;  // G_hTransactionInfo
    // Wakes the reader's pauses when bExpectingResponse is cleared, and whoever waits for the
    // reader to end.
    std::condition_variable cv;
    // bExpectingResponse: the reader keeps reading while it is true. Changed only under mutex;
    // atomic so that the reader may look at it between reads without the lock.
    std::atomic<bool> expecting{false};
    bool ended = true;  // guarded by mutex: the reader has left its loop
    // guarded by mutex: the read pipe the reader has open, so a close can cancel its read.
    std::shared_ptr<platform::UsbPipe> activePipe;
    std::string activePipePath;  // guarded by mutex: the device path activePipe belongs to
    std::thread thread;          // G_hReadThread; touched by the application thread only
};

// Receives an alert (0xF0 to 0xFE) that arrived while a command awaited its reply; called on
// the application thread, inside that wait.
using AlertHandler = std::function<void(const uint8_t* alert, uint32_t length)>;

struct SlcLinkState {
    // Application thread only, unless noted.
    bool initialised = false;
    int osFamily = 0;
    uint32_t responseWaitMs = kDefaultResponseWaitMs;
    std::string openPortName;
    int portHandle = -1;  // file or temporary file descriptor
    bool unidirectional = false;
    std::string tempFileName;
    std::string offlineFileName;
    unsigned tempCounter = kFirstTempCounter;
    std::string usbDeviceId;
    // A file port's command file, built beside its target and renamed over it on close only when
    // every write into it succeeded.
    std::unique_ptr<platform::AtomicFile> commandFile;
    int lastFileError =
        0;  // errno of the last command, offline file or parallel delivery that failed
    // Held from opening a printer port until it closes, so no other process talks to the
    // machine's printers in between.
    std::unique_ptr<platform::MachineLock> machineLock;
    AlertHandler alertHandler;  // who handles alerts that are nobody's reply (may be empty)

    DiagnosticLog log;     // any thread
    ResponseSlots slots;   // reader and waiter
    ReaderControl reader;  // reader and application thread

    // The platform services captured at SlcInit; read by the reader thread, which never runs
    // while they change.
    platform::Platform platform;

    // usbDevicePath: written by SlcOpenPort/SlcClosePort, read by the reader at every pipe open.
    std::string DevicePath() const;
    void SetDevicePath(const std::string& path);

    // Back to the never-initialised record (no reader thread may run).
    void Reset();

  private:
    mutable std::mutex devicePathMutex_;
    std::string usbDevicePath_;  // guarded by devicePathMutex_
};

SlcLinkState& LinkState();

// The clock captured at SlcInit (a real clock before that).
platform::Clock& LinkClock();

// Port kinds, by the first three characters of the name, compared case-sensitively.
enum class PortKind { Parallel, Usb, File };
PortKind KindOfPort(const std::string& portName);

// True when portName is the open port, character for character (no port open: never).
bool IsOpenPort(const SlcLinkState& state, const std::string& portName);

}  // namespace nalo::link
