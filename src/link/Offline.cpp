// SlcOffline and its two forms: the offline/online request written into files, and the USB
// conversation (alert registration, request, reply and alert, state check, deregistration).
#include "link/Offline.h"

#include <unistd.h>

#include <cerrno>
#include <memory>

#include "link/DiagnosticLog.h"
#include "link/FilePort.h"
#include "link/LinkState.h"
#include "link/NpaPackets.h"
#include "link/OfflineJournal.h"
#include "link/Slc.h"
#include "link/UsbDiscovery.h"
#include "link/UsbTransport.h"
#include "platform/AtomicFile.h"
#include "platform/UsbBus.h"

namespace nalo::link {

int FileOffline(int handle, uint8_t offline) {
    if (SendNPAStart(handle) != 0)
        return SLC_OFFLINE_FAIL;
    const uint8_t* request = offline ? kFileGoOffline : kFileGoOnline;
    size_t written = 0;
    int error = WriteAll(handle, request, sizeof kFileGoOffline, &written);
    if (error != 0 || written < sizeof kFileGoOffline)
        return SLC_OFFLINE_FAIL;
    LogMessage(kLogTrace, "FileOffline(): Successfully wrote %d bytes\n",
               static_cast<int>(written));
    return SLC_OK;
}

namespace {

bool StateMatches(const uint8_t* packet, uint32_t length, uint8_t offline) {
    if (length <= kOfflineStateOffset)
        return false;
    return packet[kOfflineStateOffset] == (offline ? 1 : 0);
}

int StateVerdict(const uint8_t* packet, uint32_t length, uint8_t offline) {
    if (StateMatches(packet, length, offline)) {
        LogMessage(kLogTrace, "UsbOffline(): 9th byte OK\n");
        return SLC_OK;
    }
    LogMessage(kLogTrace, "UsbOffline(): 9th byte NOT OK - rejected\n");
    return SLC_OFFLINE_REJECTED;
}

int Rejected(const uint8_t* packet, uint32_t length) {
    LogMessage(kLogTrace, "UsbOffline(): the command appears to have been rejected:\n");
    LogDump(packet, static_cast<uint16_t>(length));
    return SLC_OFFLINE_REJECTED;
}

}  // namespace

int UsbOffline(const std::string& devicePath, uint8_t offline) {
    std::unique_ptr<platform::UsbPipe> pipe = OpenUsbHandle(devicePath, "PIPE00");
    if (!pipe)
        return SLC_OPEN_FAIL;
    const uint8_t* request = offline ? kUsbGoOffline : kUsbGoOnline;
    size_t written = 0;
    if (SendNPAStart(*pipe) != 0 || pipe->Write(request, sizeof kUsbGoOffline, &written) != 0 ||
        written < sizeof kUsbGoOffline) {
        return SLC_OFFLINE_FAIL;
    }

    uint8_t received[kOfflineReplyCapacity];
    uint32_t length = sizeof received;
    // Either the reply or the offline alert may come first; other alerts are not the answer.
    int result =
        UsbAwaitAnswer(received, &length, AwaitedAnswer{kNpaOfflineCommand, kNpaOfflineAlert});
    if (result != SLC_OK)
        return result;
    if (length <= kNpaCommandOffset)
        return SLC_OK;
    LogMessage(kLogTrace, "pRcvData[4]=%02X\n", received[kNpaCommandOffset]);

    if (received[kNpaCommandOffset] == kNpaOfflineCommand) {
        // The reply came first: its ninth byte 1 means the request was taken; the alert that
        // follows tells the state reached.
        if (length <= kOfflineStateOffset || received[kOfflineStateOffset] != 1) {
            return Rejected(received, length);
        }
        uint32_t alertLength = sizeof received;
        int second = UsbAwaitAnswer(received, &alertLength,
                                    AwaitedAnswer{kNpaOfflineAlert, kNpaOfflineAlert});
        LogMessage(kLogTrace, "UsbOffline(): waiting for the alert returned %d\n", second);
        // A failed wait leaves the reply in the buffer.
        if (second == SLC_OK)
            length = alertLength;
        return StateVerdict(received, length, offline);
    }
    if (received[kNpaCommandOffset] == kNpaOfflineAlert) {
        // The alert came first and must show the requested state; the reply that follows is
        // read as in the other order: ninth byte 1 means the request was taken.
        if (StateVerdict(received, length, offline) != SLC_OK)
            return SLC_OFFLINE_REJECTED;
        uint8_t replyBytes[kOfflineReplyCapacity];
        uint32_t replyLength = sizeof replyBytes;
        int second = UsbGetResponse(replyBytes, &replyLength, kNpaOfflineCommand);
        LogMessage(kLogTrace, "UsbOffline(): waiting for the reply returned %d\n", second);
        // Without a reply the alert, which showed the requested state, stands.
        if (second != SLC_OK)
            return SLC_OK;
        if (replyLength <= kOfflineStateOffset || replyBytes[kOfflineStateOffset] != 1) {
            return Rejected(replyBytes, replyLength);
        }
        return SLC_OK;
    }
    return SLC_OK;
}

int SlcOffline(const std::string& portName, uint8_t offline) {
    SlcInit();
    SlcLinkState& state = LinkState();
    const char* word = offline ? "offline" : "online";
    if (!IsOpenPort(state, portName)) {
        LogMessage(kLogOutline, "SlcOffline(%s, %s) - port is not open\n", portName.c_str(), word);
        return SLC_PORT_NOTOPEN;
    }
    LogMessage(kLogOutline, "SlcOffline(%s, %s)\n", portName.c_str(), word);

    const PortKind kind = KindOfPort(portName);
    if (kind != PortKind::Usb) {
        if (!offline) {
            if (state.portHandle < 0)
                return SLC_OPEN_FAIL;
            const int result = FileOffline(state.portHandle, offline);
            if (state.commandFile && result != SLC_OK)
                state.commandFile->MarkFailed(LastWriteError());
            return result;
        }
        const std::string& base =
            kind == PortKind::Parallel ? state.tempFileName : state.openPortName;
        std::string offlineFile = OfflineFileBeside(base);
        LogMessage(kLogOutline, "SlcOffline(%s, %s) - offline file is [%s]\n", portName.c_str(),
                   word, offlineFile.c_str());
        if (offlineFile.size() > kMaxPathText) {
            LogMessage(kLogOutline,
                       "SlcOffline(%s, %s) - offline file name longer than %d characters\n",
                       portName.c_str(), word, static_cast<int>(kMaxPathText));
            return SLC_OPEN_FAIL;
        }
        state.offlineFileName = offlineFile;
        // Written whole or not at all, like the command file beside it.
        platform::AtomicFile file;
        int error = file.Open(offlineFile, 0644);
        if (error != 0) {
            state.lastFileError = error;
            if (state.commandFile)
                state.commandFile->MarkFailed(error);
            return SLC_OPEN_FAIL;
        }
        int result = FileOffline(file.Descriptor(), offline);
        if (result != SLC_OK)
            state.lastFileError = LastWriteError();
        if (result == SLC_OK) {
            error = file.Commit();
            if (error != 0) {
                state.lastFileError = error;
                result = SLC_OFFLINE_FAIL;
            }
        }
        // A command file is never saved without the offline file that goes before it.
        if (result != SLC_OK && state.commandFile)
            state.commandFile->MarkFailed(state.lastFileError);
        return result;
    }

    // From here the printer may go offline: a process killed before it is online again leaves
    // the port in the journal for the next run.
    const std::string& stateDir = state.platform.stateDir;
    if (offline)
        JournalAddPort(stateDir, portName);
    uint8_t reply[kOfflineReplyCapacity];
    uint32_t replyLength = sizeof reply;
    LogMessage(kLogOutline, "SlcOffline(%s, %s) - registering for offline alert\n",
               portName.c_str(), word);
    int result = SlcSendCommand(portName, kRegisterOfflineAlert, sizeof kRegisterOfflineAlert,
                                reply, &replyLength);
    if (result != SLC_OK) {
        LogMessage(kLogOutline,
                   "SlcOffline(%s, %s) - SlcSendCommand() failed with error code %d (we couldn't "
                   "register for the offline alert)\n",
                   portName.c_str(), word, result);
        if (offline)
            JournalRemovePort(stateDir, portName);  // no request went out
        return SLC_OFFLINE_FAIL;
    }
    LogMessage(kLogOutline,
               offline ? "SlcOffline(%s, %s) - sending remote OFFline\n"
                       : "SlcOffline(%s, %s) - sending remote ONline\n",
               portName.c_str(), word);
    result = UsbOffline(state.DevicePath(), offline);
    if (result != SLC_OK) {
        LogMessage(kLogOutline, "SlcOffline(%s, %s) - Offline() failed with error code %d\n",
                   portName.c_str(), word, result);
        // A refused request left the printer as it was; a request not written changed nothing.
        if (offline && (result == SLC_OFFLINE_REJECTED || result == SLC_OPEN_FAIL ||
                        result == SLC_OFFLINE_FAIL)) {
            JournalRemovePort(stateDir, portName);
        }
        return result;
    }
    if (!offline)
        JournalRemovePort(stateDir, portName);
    LogMessage(kLogOutline, "SlcOffline(%s, %s) - deregistering for offline alert\n",
               portName.c_str(), word);
    replyLength = sizeof reply;
    int deregistered = SlcSendCommand(portName, kDeregisterOfflineAlert,
                                      sizeof kDeregisterOfflineAlert, reply, &replyLength);
    if (deregistered != SLC_OK) {
        LogMessage(kLogOutline,
                   "SlcOffline(%s, %s) - SlcSendCommand() failed with error code %d (we couldn't "
                   "deregister for the offline alert)\n",
                   portName.c_str(), word, deregistered);
    }
    return SLC_OK;
}

}  // namespace nalo::link
