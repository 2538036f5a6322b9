// The one writer of whole files: temporary file beside the target, checked writes, fsync, rename.
#include "platform/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace nalo::platform {

namespace {

// Temporary files are named ".<target name>.<pid>.nalo-tmp", so a later run can tell whose they
// are and remove those of a process that is gone.
constexpr const char kTempSuffix[] = ".nalo-tmp";

struct InjectedFailure {
    std::mutex mutex;
    int error = 0;  // guarded by mutex
    size_t budget = 0;
    bool fsyncFails = false;
};

InjectedFailure& Injected() {
    static InjectedFailure* failure = new InjectedFailure();
    return *failure;
}

std::atomic<bool> injecting{false};

// How many of count bytes may still be written before the injected failure; error on none.
size_t InjectedAllowance(size_t count, int* error) {
    *error = 0;
    if (!injecting.load())
        return count;
    InjectedFailure& f = Injected();
    std::lock_guard<std::mutex> lock(f.mutex);
    if (f.error == 0)
        return count;
    if (f.budget == 0) {
        *error = f.error;
        return 0;
    }
    size_t allowed = count < f.budget ? count : f.budget;
    f.budget -= allowed;
    return allowed;
}

// The file name (without folder) at whose commit the process stops itself; empty: none.
std::string& StopName() {
    static std::string* name = new std::string();
    return *name;
}

// Stops the process (SIGSTOP) when target's name is the one asked for, so that a test can kill
// it at exactly this point of a save.
void StopIfAsked(const std::string& target) {
    const std::string& name = StopName();
    if (name.empty())
        return;
    const size_t slash = target.rfind('/');
    if (target.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, name) == 0)
        ::raise(SIGSTOP);
}

int InjectedFsyncError() {
    if (!injecting.load())
        return 0;
    InjectedFailure& f = Injected();
    std::lock_guard<std::mutex> lock(f.mutex);
    return f.fsyncFails ? f.error : 0;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The pid in ".<name>.<pid>.nalo-tmp", or 0 when the name is not one of ours.
pid_t OwnerOfTempName(const std::string& name) {
    const size_t suffixLength = sizeof kTempSuffix - 1;
    if (name.size() <= suffixLength + 2 || name[0] != '.' ||
        name.compare(name.size() - suffixLength, suffixLength, kTempSuffix) != 0) {
        return 0;
    }
    const std::string stem = name.substr(0, name.size() - suffixLength);
    const size_t dot = stem.rfind('.');
    if (dot == std::string::npos || dot + 1 >= stem.size())
        return 0;
    char* end = nullptr;
    long pid = std::strtol(stem.c_str() + dot + 1, &end, 10);
    if (*end != '\0' || pid <= 0)
        return 0;
    return static_cast<pid_t>(pid);
}

bool ProcessGone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

int CheckedWrite(int fd, const void* data, size_t count, size_t* written) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    int error = 0;
    while (done < count) {
        int injected = 0;
        size_t chunk = InjectedAllowance(count - done, &injected);
        if (injected != 0) {
            error = injected;
            break;
        }
        ssize_t n = ::write(fd, bytes + done, chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (written)
        *written = done;
    return error;
}

int AtomicFile::Open(const std::string& path, mode_t mode) {
    Abandon();
    target_ = path;
    error_ = 0;
    const std::string folder = FolderOf(path);
    RemoveStaleTempFiles(folder);
    temp_ = folder + "/." + NameOf(path) + "." + std::to_string(::getpid()) + kTempSuffix;
    ::unlink(temp_.c_str());  // our own leftover from an earlier attempt
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd_ < 0) {
        error_ = errno;
        temp_.clear();
        return error_;
    }
    return 0;
}

int AtomicFile::Write(const void* data, size_t count) {
    if (error_ != 0)
        return error_;
    if (fd_ < 0)
        return error_ = EBADF;
    error_ = CheckedWrite(fd_, data, count);
    return error_;
}

void AtomicFile::MarkFailed(int error) {
    if (error_ == 0)
        error_ = error != 0 ? error : EIO;
}

int AtomicFile::Commit() {
    if (fd_ < 0)
        return error_ != 0 ? error_ : EBADF;
    int error = error_;
    if (error == 0 && ::fsync(fd_) != 0)
        error = errno;
    if (error == 0)
        error = InjectedFsyncError();
    if (::close(fd_) != 0 && error == 0)
        error = errno;
    fd_ = -1;
    if (error == 0)
        StopIfAsked(target_);
    if (error == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temp_.c_str());
        temp_.clear();
        error_ = error;
        return error;
    }
    temp_.clear();
    SyncFolder(FolderOf(target_));
    return 0;
}

void AtomicFile::Abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

int WriteFileAtomically(const std::string& path, const std::string& content, mode_t mode) {
    AtomicFile file;
    int error = file.Open(path, mode);
    if (error == 0)
        error = file.Write(content);
    if (error == 0)
        error = file.Commit();
    return error;
}

void RemoveStaleTempFiles(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const pid_t owner = OwnerOfTempName(name);
        if (owner != 0 && owner != ::getpid() && ProcessGone(owner))
            ::unlink((folder + "/" + name).c_str());
    }
    ::closedir(dir);
}

std::string ErrorText(int error) {
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return text ? text : "unknown error";
}

void InjectWriteFailure(int error, size_t afterBytes, bool fsyncFails) {
    InjectedFailure& f = Injected();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.error = error;
    f.budget = afterBytes;
    f.fsyncFails = fsyncFails;
    injecting.store(error != 0);
}

void StopBeforeCommitOf(const std::string& name) {
    StopName() = name;
}

}  // namespace nalo::platform
