// The printer link's public operations: one printer at a time over a USB port (two-way), a
// parallel port (written through a collecting file, delivered on close) or a file.
#pragma once

#include <cstdint>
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
int SlcClosePort(const std::string& portName);
void SlcShutdown();
int SlcOffline(const std::string& portName, uint8_t offline);

// The end of the link's use of the platform context in force: stops and joins any reader thread,
// closes any open descriptor (nothing is delivered to a parallel port) and returns the link to its
// never-initialised state, so that the next operation starts afresh with the context then in
// force. A session calls it when it ends, before its machine goes.
void SlcEnd();

// SlcEnd, for tests that switch machines between cases.
void SlcResetForTests();

}  // namespace nalo::link
