// File and parallel port writing, the temporary and offline file names, and parallel delivery.
#include "link/FilePort.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "link/DiagnosticLog.h"
#include "link/LinkState.h"
#include "link/NpaPackets.h"
#include "link/Slc.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/WaitProgress.h"

namespace nalo::link {

namespace {
constexpr uint32_t kDeliveryPauseMs = 5000;
}

namespace {
// Holds the errno of the most recent failure; a later successful write does not clear it.
int lastWriteError = 0;  // application thread only
}

int WriteAll(int handle, const uint8_t* data, size_t count, size_t* written) {
    const int error = platform::CheckedWrite(handle, data, count, written);
    if (error != 0)
        lastWriteError = error;
    return error;
}

// Gives EIO when no WriteAll has failed yet, so callers always get a non-zero code.
int LastWriteError() {
    return lastWriteError != 0 ? lastWriteError : EIO;
}

int SendNPAStart(int handle) {
    // A negative handle is refused with EBADF before anything is written.
    if (handle < 0)
        return EBADF;
    size_t written = 0;
    return WriteAll(handle, kNpaStartPacket, sizeof kNpaStartPacket, &written);
}

int FileSendCommand(int handle, const uint8_t* command, uint16_t length, uint8_t* reply,
                    uint32_t* replyLength) {
    (void)reply;
    if (length > kMaxCommandLength) {
        LogMessage(kLogTrace, "FileSendCommand(): command too large!\n");
        return SLC_SEND_TOOLARGE;
    }
    // The command is copied so that clearing the request bit never changes the caller's buffer;
    // the length check above keeps the copy within the array.
    uint8_t packet[kMaxCommandLength];
    // With a null command or length 0 nothing is copied, and only the start packet reaches the
    // file.
    if (command && length)
        std::memcpy(packet, command, length);
    // Nobody reads a file's answer: a command asking for one would make the printer wait.
    if (length > kNpaFlagsOffset && (packet[kNpaFlagsOffset] & kNpaFlagResponseRequested)) {
        packet[kNpaFlagsOffset] &= static_cast<uint8_t>(~kNpaFlagResponseRequested);
        LogMessage(kLogTrace, "FileSendCommand(): response requested, tweaking command buffer\n");
    }
    if (SendNPAStart(handle) != 0)
        return SLC_SEND_WRITEFAIL;
    size_t written = 0;
    int error = WriteAll(handle, packet, length, &written);
    // A short write also counts as a failure; replyLength is set to 0 only on this path, not when
    // the start packet failed.
    if (error != 0 || written < length) {
        if (written > 0) {
            LogMessage(kLogTrace, "FileSendCommand(): Error %d, but wrote %d bytes\n", error,
                       static_cast<int>(written));
        }
        if (replyLength)
            *replyLength = 0;
        return SLC_SEND_WRITEFAIL;
    }
    return SLC_OK;
}

int OpenPortFile(const std::string& path, unsigned mode) {
    // Without O_TRUNC an existing file keeps its contents.
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, mode);
}

std::string MakeTempFileName(const std::string& dir, const std::string& prefix, unsigned unique) {
    char number[16];
    std::snprintf(number, sizeof number, "%X", unique);
    // For example, dir "/tmp", prefix "LPT1" and unique 42 give "/tmp/LPT2A.TMP"; a prefix shorter
    // than three characters is taken whole.
    return dir + "/" + prefix.substr(0, 3) + number + ".TMP";
}

std::string OfflineFileBeside(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t backslash = path.rfind('\\');
    size_t cut = std::string::npos;
    if (slash != std::string::npos)
        cut = slash;
    // The later of the two separators wins: "a/b\c.bin" is cut after the backslash and gives
    // "a/b\offline.npa".
    if (backslash != std::string::npos && (cut == std::string::npos || backslash > cut)) {
        cut = backslash;
    }
    if (cut == std::string::npos)
        return "offline.npa";
    return path.substr(0, cut + 1) + "offline.npa";
}

int SlcCopyFiles() {
    SlcLinkState& state = LinkState();
    platform::Files* files = state.platform.files;
    auto copy = [&](const std::string& path) {
        // Without a file service each copy fails with ENOSYS, which is also recorded as the last
        // file error.
        int error = files ? files->CopyToPort(path, state.openPortName) : ENOSYS;
        if (error != 0) {
            LogMessage(kLogTrace, "SlcCopyFiles() - CopyFile error:%d\n", error);
            state.lastFileError = error;
        }
        return error;
    };
    int result = SLC_OK;
    if (copy(state.offlineFileName) != 0) {
        // The printer never went offline: the settings are not sent after it.
        result = SLC_SEND_WRITEFAIL;
    } else {
        // The printer needs time to go offline before the settings arrive.
        platform::SleepWithProgress(LinkClock(), kDeliveryPauseMs,
                                    "waiting for the printer to go offline");
        if (copy(state.tempFileName) != 0)
            result = SLC_SEND_WRITEFAIL;
    }
    ::unlink(state.offlineFileName.c_str());
    ::unlink(state.tempFileName.c_str());
    // Both files are unlinked by now whatever the outcome, so a failed delivery cannot be retried
    // from them.
    return result;
}

}  // namespace nalo::link
