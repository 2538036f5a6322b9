// Files written whole or not at all. A file is built in a temporary file in its target's folder,
// every write checked, flushed to the disk and renamed over the target only when complete, so a
// failure or a killed process leaves the old file as it was.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace nalo::platform {

// Writes count bytes to fd, retrying short writes and EINTR. Returns 0 or the errno of the first
// failure; *written (optional) receives how many bytes went out. Every file Nalo writes goes
// through here, so an injected failure (see InjectWriteFailure) reaches them all.
int CheckedWrite(int fd, const void* data, size_t count, size_t* written = nullptr);

class AtomicFile {
  public:
    AtomicFile() = default;
    ~AtomicFile() { Abandon(); }
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file beside path (stale ones of processes no longer running are
    // removed first). 0 or an errno.
    int Open(const std::string& path, mode_t mode = 0644);
    bool IsOpen() const { return fd_ >= 0; }
    // The temporary file's descriptor, for writers that write through it themselves.
    int Descriptor() const { return fd_; }
    const std::string& Target() const { return target_; }

    // 0 or the errno of the failure; after a failure every later call fails the same way.
    int Write(const void* data, size_t count);
    int Write(const std::string& text) { return Write(text.data(), text.size()); }
    // A failure of a write made through Descriptor(): the file will not be committed.
    void MarkFailed(int error);

    // Flushes, closes and renames over the target (and flushes the folder). 0 or an errno; on
    // failure the temporary file is removed and the target is untouched.
    int Commit();
    // Removes the temporary file; the target is untouched.
    void Abandon();

  private:
    int fd_ = -1;
    int error_ = 0;
    std::string target_;
    std::string temp_;
};

// The whole content in one go: 0 or an errno (the old file then stays as it was).
int WriteFileAtomically(const std::string& path, const std::string& content, mode_t mode = 0644);

// Removes the temporary files in folder that processes no longer running left behind.
void RemoveStaleTempFiles(const std::string& folder);

// "No space left on device" for ENOSPC; the system's text of an errno.
std::string ErrorText(int error);

// Test seam: after afterBytes more bytes have been written through CheckedWrite (in all files),
// every write fails with error, until cleared with error 0. fsyncFails makes Commit fail with
// error instead.
void InjectWriteFailure(int error, size_t afterBytes = 0, bool fsyncFails = false);

// Test seam: the process stops itself (SIGSTOP) when a file named name (no folder) is complete in
// its temporary file and about to be renamed over the target; "" switches it off. Set once at
// start-up, before any thread writes files.
void StopBeforeCommitOf(const std::string& name);

}  // namespace nalo::platform
