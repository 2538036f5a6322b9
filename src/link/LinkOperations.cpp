// The link's public operations: initialisation, opening, sending on and closing the one port,
// and shutdown.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "link/DiagnosticLog.h"
#include "link/FilePort.h"
#include "link/LinkRegistry.h"
#include "link/LinkState.h"
#include "link/OfflineJournal.h"
#include "link/Slc.h"
#include "link/UsbDiscovery.h"
#include "link/UsbReader.h"
#include "link/UsbTransport.h"
#include "platform/AtomicFile.h"
#include "platform/Files.h"
#include "platform/System.h"
#include "platform/UsbBus.h"

namespace nalo::link {

namespace {

// How long SlcShutdown waits for the reader thread to end.
constexpr uint32_t kShutdownReaderWaitMs = 1000;

// Files of a parallel port's temporary folder are private to the user; command files follow
// the user's umask.
constexpr unsigned kTempFileMode = 0600;
constexpr unsigned kCommandFileMode = 0666;

void ForgetPortFiles(SlcLinkState& state) {
    state.unidirectional = false;
    state.tempFileName.clear();
    state.offlineFileName.clear();
}

// Closes the open port without delivering anything (a new port is being opened).
void DropOpenPort(SlcLinkState& state, bool newPortIsUsb) {
    if (state.commandFile) {
        // A command file never finished: the old file stays as it was.
        state.commandFile.reset();
    } else if (state.portHandle >= 0) {
        ::close(state.portHandle);
    }
    state.portHandle = -1;
    ForgetPortFiles(state);
    state.openPortName.clear();
    state.usbDeviceId.clear();
    if (newPortIsUsb)
        state.SetDevicePath(std::string());
}

int OpenParallelPort(SlcLinkState& state, const std::string& portName) {
    platform::Files* files = state.platform.files;
    std::string dir = files ? files->TempDirectory() : std::string();
    unsigned unique = state.tempCounter & 0xFFFFu;
    if (unique == 0) {
        // The temporary-name service takes only the low 16 bits, and 0 would ask it to choose.
        unique = ++state.tempCounter & 0xFFFFu;
    }
    ++state.tempCounter;
    std::string name = MakeTempFileName(dir, portName, unique);
    int handle = -1;
    int error = 0;
    if (!files) {
        error = ENOSYS;
    } else if (name.size() > kMaxPathText) {
        error = ENAMETOOLONG;
    } else {
        handle = OpenPortFile(name, kTempFileMode);
        if (handle < 0)
            error = errno;
    }
    if (handle < 0) {
        LogMessage(kLogOutline,
                   "SlcOpenPort(Unidirectional workaround) - failed, last error was %d\n", error);
        return SLC_OPEN_FAIL;
    }
    state.portHandle = handle;
    state.unidirectional = true;
    state.tempFileName = name;
    state.openPortName = portName;
    state.SetDevicePath(std::string());
    state.usbDeviceId.clear();
    return SLC_OPEN_UNIDIRECTIONAL;
}

int OpenFilePort(SlcLinkState& state, const std::string& portName) {
    auto file = std::make_unique<platform::AtomicFile>();
    const int error = file->Open(portName, kCommandFileMode);
    if (error != 0) {
        state.lastFileError = error;
        LogMessage(kLogOutline, "SlcOpenPort(FILE) - failed, last error was %d\n", error);
        return SLC_OPEN_FAIL;
    }
    state.portHandle = file->Descriptor();
    state.commandFile = std::move(file);
    state.openPortName = portName;
    state.SetDevicePath(std::string());
    state.usbDeviceId.clear();
    return SLC_OK;
}

// Returns SLC_OK, or SLC_OPEN_FAIL with *logged set when the failure was already reported.
int OpenUsbPort(SlcLinkState& state, const std::string& portName, bool* logged) {
    std::optional<UsbPrinterMatch> match = FindUsbPrinter(portName);
    if (!match)
        return SLC_OPEN_FAIL;
    state.SetDevicePath(match->devicePath);
    state.usbDeviceId = match->deviceId;
    // The write pipe is opened once as a test; USB pipes are opened per operation.
    if (!OpenUsbHandle(match->devicePath, "PIPE00")) {
        LogMessage(kLogOutline, "SlcOpenPort(USB) - port %s not found\n", portName.c_str());
        *logged = true;
        return SLC_OPEN_FAIL;
    }
    state.openPortName = portName;
    // A reader still reading another printer's pipe turns to this one.
    RedirectReader(state, match->devicePath);
    return SLC_OK;
}

// A command file replaces its target only when every write into it succeeded; otherwise the old
// file stays.
int CommitCommandFile(SlcLinkState& state) {
    std::unique_ptr<platform::AtomicFile> file = std::move(state.commandFile);
    const int error = file->Commit();
    if (error == 0)
        return SLC_OK;
    state.lastFileError = error;
    LogMessage(kLogOutline, "SlcClosePort(FILE) - %s not saved: %s\n", file->Target().c_str(),
               platform::ErrorText(error).c_str());
    return SLC_SEND_WRITEFAIL;
}

// Who had the machine when the last open gave up waiting. Outlives the link's record, so a front
// end can still say so after its session ended. Application thread only.
std::string& BusyHolder() {
    static std::string* holder = new std::string();
    return *holder;
}

// Printer ports (not command files) are talked to by one process of the machine at a time.
// False when another process kept the machine for the whole wait.
bool TakeMachine(SlcLinkState& state, const std::string& portName) {
    BusyHolder().clear();
    if (state.machineLock || state.platform.stateDir.empty())
        return true;
    std::string holder;
    int error = 0;
    state.machineLock =
        platform::MachineLock::Acquire(state.platform.stateDir, LinkClock(),
                                       platform::MachineLock::kDefaultWaitMs, &holder, &error);
    if (state.machineLock)
        return true;
    if (error != 0) {
        // A state folder that cannot hold the lock file: go on unguarded rather than refuse
        // every printer.
        LogMessage(kLogOutline, "SlcOpenPort(%s) - no machine lock: %s\n", portName.c_str(),
                   platform::ErrorText(error).c_str());
        return true;
    }
    BusyHolder() = holder;
    LogMessage(kLogOutline, "SlcOpenPort(%s) - the machine is busy: %s has it\n", portName.c_str(),
               holder.c_str());
    return false;
}

}  // namespace

bool SlcLeftOffline(const std::string& portName) {
    SlcLinkState& state = LinkState();
    return IsOpenPort(state, portName) && KindOfPort(portName) == PortKind::Usb &&
           JournalHasPort(state.platform.stateDir, portName);
}

std::string SlcBusyHolder() {
    return BusyHolder();
}

int SlcLastFileError() {
    return LinkState().lastFileError;
}

void SlcInit() {
    SlcLinkState& state = LinkState();
    if (state.initialised)
        return;
    state.initialised = true;
    state.platform = platform::Current();

    // Logged before the logging level is known, as the level comes from the registry below.
    const int family = state.platform.system ? state.platform.system->OsFamily() : 0;
    if (family == 2) {
        state.osFamily = 2;
        LogMessage(kLogOutline, "SlcInit() - running on NT derivative\n");
    } else if (family != 0) {
        state.osFamily = 1;
        LogMessage(kLogOutline, "SlcInit() - running on 95 derivative\n");
    }

    state.portHandle = -1;
    state.openPortName.clear();
    ForgetPortFiles(state);
    state.slots.Reset();
    state.reader.expecting = false;

    LinkSettings settings = ReadLinkSettings(state.platform.registry);
    state.responseWaitMs = settings.responseWaitMs;
    state.log.Configure(state.platform.logPath, state.platform.system, settings.loggingLevel);
    if (settings.loggingLevel != 0)
        state.log.Reset();
}

int SlcOpenPort(const std::string& portName) {
    SlcInit();
    SlcLinkState& state = LinkState();
    LogMessage(kLogOutline, "SlcOpenPort(%s)\n", portName.c_str());
    const PortKind kind = KindOfPort(portName);
    if (!state.openPortName.empty()) {
        LogMessage(kLogOutline, "SlcOpenPort(%s) - currently open port [%s] will be closed\n",
                   portName.c_str(), state.openPortName.c_str());
        DropOpenPort(state, kind == PortKind::Usb);
    }

    int result = SLC_OPEN_FAIL;
    if (kind != PortKind::File && !TakeMachine(state, portName))
        return SLC_OPEN_FAIL;
    if (portName.size() > kMaxPathText) {
        LogMessage(kLogOutline, "SlcOpenPort() - port name longer than %d characters, refused\n",
                   static_cast<int>(kMaxPathText));
    } else if (kind == PortKind::Parallel) {
        result = OpenParallelPort(state, portName);
        if (result == SLC_OPEN_FAIL) {
            state.machineLock.reset();
            return result;
        }
    } else if (kind == PortKind::File) {
        result = OpenFilePort(state, portName);
        if (result == SLC_OPEN_FAIL)
            return result;
    } else {
        bool logged = false;
        result = OpenUsbPort(state, portName, &logged);
        if (result == SLC_OPEN_FAIL)
            state.machineLock.reset();
        if (logged)
            return result;
    }
    if (result == SLC_OPEN_FAIL)
        state.machineLock.reset();
    LogMessage(kLogOutline, "SlcOpenPort(%s) - returning %d\n", portName.c_str(), result);
    return result;
}

int SlcSendCommand(const std::string& portName, const uint8_t* command, uint16_t commandLength,
                   uint8_t* reply, uint32_t* replyLength) {
    SlcInit();
    SlcLinkState& state = LinkState();
    if (!command)
        commandLength = 0;
    LogMessage(kLogOutline, "SlcSendCommand()\n");
    LogDump(command, commandLength);
    if (!IsOpenPort(state, portName)) {
        LogMessage(kLogOutline, "port %s is not open\n", portName.c_str());
        return SLC_PORT_NOTOPEN;
    }
    if (KindOfPort(portName) == PortKind::Usb) {
        return UsbSendCommand(state.DevicePath(), command, commandLength, reply, replyLength);
    }
    const int result =
        FileSendCommand(state.portHandle, command, commandLength, reply, replyLength);
    if (state.commandFile && result != SLC_OK && result != SLC_SEND_TOOLARGE)
        state.commandFile->MarkFailed(LastWriteError());
    return result;
}

int SlcClosePort(const std::string& portName) {
    SlcInit();
    SlcLinkState& state = LinkState();
    LogMessage(kLogOutline, "SlcClosePort(%s)\n", portName.c_str());
    if (!IsOpenPort(state, portName)) {
        LogMessage(kLogOutline, "port %s is not open\n", portName.c_str());
        return SLC_OK;
    }
    const PortKind kind = KindOfPort(portName);
    int result = SLC_OK;
    if (kind == PortKind::Parallel) {
        if (state.portHandle >= 0)
            ::close(state.portHandle);
        state.portHandle = -1;
        if (state.unidirectional && !state.offlineFileName.empty() && !state.tempFileName.empty()) {
            LogMessage(kLogOutline, "SlcClosePort(Unidirectional workaround)\n");
            result = SlcCopyFiles();
        } else if (platform::Files* files = state.platform.files) {
            // Nothing is delivered; the temporary file stays where it is.
            std::string name = "CORVANE_LPT";
            if (portName.size() > 3)
                name += portName[3];
            files->RemoveDosDevice(name);
        }
        ForgetPortFiles(state);
    } else if (kind == PortKind::Usb) {
        RequestReaderStop(state);
        state.slots.Clear();
    } else if (state.commandFile) {
        result = CommitCommandFile(state);
    } else if (state.portHandle >= 0) {
        ::close(state.portHandle);
    }
    state.portHandle = -1;
    state.openPortName.clear();
    if (kind == PortKind::Usb)
        state.SetDevicePath(std::string());
    state.usbDeviceId.clear();
    state.machineLock.reset();
    return result;
}

void SlcShutdown() {
    SlcLinkState& state = LinkState();
    LogMessage(kLogTrace, "SlcShutdown() - in\n");
    if (state.initialised && !StopReader(state, kShutdownReaderWaitMs)) {
        LogMessage(kLogTrace, "SlcShutdown() - the reader thread did not end in time\n");
    }
    LogMessage(kLogTrace, "SlcShutdown() - out\n");
}

void SlcEnd() {
    SlcLinkState& state = LinkState();
    StopReaderAndJoin(state);
    if (state.commandFile)
        state.commandFile.reset();  // unfinished: its descriptor goes with it, the target stays
    else if (state.portHandle >= 0)
        ::close(state.portHandle);
    state.Reset();
}

void SlcSetAlertHandler(std::function<void(const uint8_t* alert, uint32_t length)> handler) {
    LinkState().alertHandler = std::move(handler);
}

void SlcResetForTests() {
    SlcEnd();
}

}  // namespace nalo::link
