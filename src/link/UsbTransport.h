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

// What a waiter takes as its answer: a reply carries the code of the command it answers, and
// the offline request also takes the offline alert (0xF0). Whatever else arrives meanwhile (an
// unsolicited alert, a late reply to an earlier command) is not this command's answer.
struct AwaitedAnswer {
    uint8_t code = 0;
    uint8_t alsoCode = 0;  // a second code taken as well; equal to code when there is none

    static AwaitedAnswer ReplyTo(uint8_t command) { return {command, command}; }
    bool Matches(uint8_t received) const { return received == code || received == alsoCode; }
};

// Waits for the reply to command, starting the reader when none serves. reply may be null (the
// reply is then discarded). Result 0, -6 or -7.
int UsbGetResponse(uint8_t* reply, uint32_t* replyLength, uint8_t command);
// The same for a wait that takes more than the command's own reply (the offline conversation).
int UsbAwaitAnswer(uint8_t* reply, uint32_t* replyLength, AwaitedAnswer awaited);

// The wait itself, over given slots: takes stored items oldest first until one answers the
// command, all within one time-out of waitMs. Alerts (0xF0 to 0xFE) that are not awaited go to
// the link's alert handler; replies to other commands are dropped.
int AwaitResponse(ResponseSlots& slots, platform::Clock& clock, uint32_t waitMs, uint8_t* reply,
                  uint32_t* replyLength, AwaitedAnswer awaited);

}  // namespace nalo::link
