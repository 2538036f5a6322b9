// File and parallel ports: each command framed by the start packet is written into a file (the
// caller's command file, or a parallel port's collecting temporary file), and a parallel port's
// files are copied to the port when it closes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace nalo::link {

// Writes the NPA start packet into a file: 0 on success, non-zero when the write failed.
int SendNPAStart(int handle);

// Writes all of data; returns 0 or an errno code, with *written the bytes that went out.
int WriteAll(int handle, const uint8_t* data, size_t count, size_t* written);
// The errno of the last failed WriteAll (EIO when none failed).
int LastWriteError();

// What lands in a file per command: the start packet, then the command with its "response
// requested" bit cleared. Result 0, -3 or -5; the reply is left untouched.
int FileSendCommand(int handle, const uint8_t* command, uint16_t length, uint8_t* reply,
                    uint32_t* replyLength);

// Opens path for reading and writing, creating it when missing and never truncating it.
// Returns the descriptor or -1 with errno set.
int OpenPortFile(const std::string& path, unsigned mode);

// The temporary-name service's name: dir "/" the first three characters of prefix, unique in
// upper-case hex, ".TMP".
std::string MakeTempFileName(const std::string& dir, const std::string& prefix, unsigned unique);

// The "offline.npa" beside a file: what follows its last separator ("/", or "\\" when that
// comes later) is replaced; a name without a separator becomes "offline.npa" itself.
std::string OfflineFileBeside(const std::string& path);

// Parallel delivery on close: the offline file, a 5000 ms pause, then the collected commands;
// both files are deleted afterwards. SLC_SEND_WRITEFAIL when the port refuses either copy (the
// settings are not sent when the offline file was refused); SlcLastFileError says why.
int SlcCopyFiles();

}  // namespace nalo::link
