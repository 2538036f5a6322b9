// The NPA packets the link writes on its own (start packet, offline/online requests, alert
// registration) and the layout constants every port kind shares.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nalo::link {

// Header: start byte, 16-bit big-endian length of what follows, flags, command.
constexpr uint8_t kNpaStartByte = 0xA5;
constexpr size_t kNpaHeaderSize = 5;
constexpr size_t kNpaFlagsOffset = 3;
constexpr size_t kNpaCommandOffset = 4;

constexpr uint8_t kNpaFlagResponseRequested = 0x10;
constexpr uint8_t kNpaFlagContinuation = 0x20;
// Both bits set in a reply's flags mark a command error.
constexpr uint8_t kNpaFlagErrorMask = 0x88;

constexpr uint8_t kNpaAlertFirst = 0xF0;
constexpr uint8_t kNpaAlertLast = 0xFE;
constexpr uint8_t kNpaAlertIgnored = 0xFF;
constexpr uint8_t kNpaOfflineCommand = 0xE0;
// The alert by which a printer reports its offline state (the first of the alert codes).
constexpr uint8_t kNpaOfflineAlert = 0xF0;

// The largest command the link accepts.
constexpr size_t kMaxCommandLength = 512;
// The size of one reply handed to a waiter. One settings read of a model's whole catalogue (131
// settings, a record of 19 bytes at the very least each, choice lists with their entries) comes
// back as a single reply of about 4.5 KB, so slots as small as 2048 bytes would refuse every full
// read. Slots therefore hold as much as the largest reply buffer a caller passes (the settings
// read's 8192 bytes); anything longer is still refused with SLC_SEND_OVERFLOW.
constexpr size_t kReplySlotSize = 8192;
// The reply buffer of the offline/online conversation.
constexpr size_t kOfflineReplyCapacity = 2048;

// Written before every command and every offline/online request, on every port kind.
constexpr uint8_t kNpaStartPacket[19] = {0xA5, 0x00, 0x10, 0x80, 0xA4, 0x5B, 0xA4, 0x5B, 0x10, 0xEF,
                                         0xA4, 0x5B, 0x11, 0xEE, 0x00, 0xFF, 0x13, 0xEC, 0x2E};

constexpr uint8_t kRegisterOfflineAlert[7] = {0xA5, 0x00, 0x04, 0x50, 0xE0, 0x03, 0x40};
constexpr uint8_t kDeregisterOfflineAlert[7] = {0xA5, 0x00, 0x04, 0x50, 0xE0, 0x03, 0x00};

// USB requests ask for a reply (flags 0x50); the file forms carry flags 0x40.
constexpr uint8_t kUsbGoOffline[9] = {0xA5, 0x00, 0x06, 0x50, 0xE0, 0xE7, 0x0C, 0x01, 0x00};
constexpr uint8_t kUsbGoOnline[9] = {0xA5, 0x00, 0x06, 0x50, 0xE0, 0xE7, 0x0C, 0x00, 0x00};
constexpr uint8_t kFileGoOffline[9] = {0xA5, 0x00, 0x06, 0x40, 0xE0, 0xE7, 0x0C, 0x01, 0x00};
constexpr uint8_t kFileGoOnline[9] = {0xA5, 0x00, 0x06, 0x40, 0xE0, 0xE7, 0x0C, 0x00, 0x00};

// The byte of an offline reply or alert that tells the printer's state (1 offline, 0 online).
constexpr size_t kOfflineStateOffset = 8;

}  // namespace nalo::link
