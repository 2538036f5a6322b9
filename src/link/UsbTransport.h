// The USB send path and the reply wait: the start packet and the command on the write pipe,
// then the next reply or alert that the reader thread stores.
#pragma once

#include <cstdint>
#include <string>

namespace nalo::platform {
class Clock;
class UsbPipe;
}  // namespace nalo::platform

namespace nalo::link {

class ResponseSlots;

// Writes the NPA start packet on a pipe: 0 on success, non-zero when the write failed.
int SendNPAStart(platform::UsbPipe& pipe);

// Called by SlcSendCommand with usbDevicePath. Result 0, -1, -3, -5, -6 or -7.
int UsbSendCommand(const std::string& devicePath, const uint8_t* command, uint16_t length,
                   uint8_t* reply, uint32_t* replyLength);

// Waits for the next reply or alert, starting the reader when none serves. reply may be null
// (the item is then discarded). Result 0, -6 or -7. command is only logged.
int UsbGetResponse(uint8_t* reply, uint32_t* replyLength, uint8_t command);

// The wait itself, over given slots: waits on the slots' semaphore for at most waitMs
// per round, takes the latest item, and starts a new round after an empty wake-up.
int AwaitResponse(ResponseSlots& slots, platform::Clock& clock, uint32_t waitMs, uint8_t* reply,
                  uint32_t* replyLength);

}  // namespace nalo::link
