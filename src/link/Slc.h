// The printer link's public operations: one printer at a time over a USB port (two-way), a
// parallel port (written through a collecting file, delivered on close) or a file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace nalo::link {

enum SlcResult : int {
    SLC_OK = 0,
    SLC_OPEN_UNIDIRECTIONAL = 1,
    SLC_OPEN_FAIL = -1,
    SLC_PORT_NOTOPEN = -2,
    SLC_SEND_TOOLARGE = -3,
    SLC_OFFLINE_FAIL = -3,
    SLC_OFFLINE_REJECTED = -4,
    SLC_SEND_WRITEFAIL = -5,
    SLC_SEND_READFAIL = -6,
    SLC_SEND_OVERFLOW = -7,
};

// All operations are called from one application thread, one at a time.
void SlcInit();
int SlcOpenPort(const std::string& portName);
// command: one complete NPA packet of commandLength bytes; reply/replyLength may be null
// (replyLength in: capacity, out: reply length).
int SlcSendCommand(const std::string& portName, const uint8_t* command, uint16_t commandLength,
                   uint8_t* reply, uint32_t* replyLength);
// A file port's command file replaces its target here, only when every write into it succeeded;
// otherwise the old file stays and the result is SLC_SEND_WRITEFAIL (SlcLastFileError says why).
// A write-only parallel port delivers what was written here; a delivery the port refuses is
// SLC_SEND_WRITEFAIL too (SlcLastFileError says why).
int SlcClosePort(const std::string& portName);
// True when an earlier process took the printer on portName (open) offline and never brought it
// online again (it was killed in between): the caller brings it online before anything else.
bool SlcLeftOffline(const std::string& portName);
// Who had the machine when the last SlcOpenPort gave up waiting for it (a printer port is opened
// by one process of the machine at a time); empty when that was not why it failed.
std::string SlcBusyHolder();
// The errno of the last command file or offline file that could not be saved, or of the last
// parallel delivery that failed.
int SlcLastFileError();
void SlcShutdown();
int SlcOffline(const std::string& portName, uint8_t offline);
// Who receives the alerts (0xF0 to 0xFE) that arrive while a command awaits its reply; they are
// never taken as that reply. Empty: they are only logged.
void SlcSetAlertHandler(std::function<void(const uint8_t* alert, uint32_t length)> handler);

// The end of the link's use of the platform context in force: stops and joins any reader thread,
// closes any open descriptor (nothing is delivered to a parallel port) and returns the link to its
// never-initialised state, so that the next operation starts afresh with the context then in
// force. A session calls it when it ends, before its machine goes.
void SlcEnd();

// SlcEnd, for tests that switch machines between cases.
void SlcResetForTests();

}  // namespace nalo::link
