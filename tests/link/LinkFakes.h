// Small scripted fakes for the link's tests and benchmarks: a USB bus whose printers serve
// scripted read chunks and record every write, a recording Files service, a fixed System, and a
// fixture that installs them (with a FakeClock and a registry file) for one test.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/Registry.h"
#include "platform/System.h"
#include "platform/UsbBus.h"

namespace nalo::link::testing {

using Bytes = std::vector<uint8_t>;

// "A5 0004 50 E0 0340": hex digits, with spaces and '|' between fields ignored.
inline Bytes Hex(const std::string& text) {
    Bytes out;
    int high = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9') {
            v = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            v = c - 'A' + 10;
        } else if (c >= 'a' && c <= 'f') {
            v = c - 'a' + 10;
        } else {
            continue;
        }
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A packet: A5, length, flags, command, data.
inline Bytes Packet(uint8_t flags, uint8_t command, const Bytes& data) {
    size_t length = data.size() + 2;
    Bytes out(5 + data.size());
    out[0] = 0xA5;
    out[1] = static_cast<uint8_t>(length >> 8);
    out[2] = static_cast<uint8_t>(length);
    out[3] = flags;
    out[4] = command;
    std::copy(data.begin(), data.end(), out.begin() + 5);
    return out;
}

inline Bytes Filler(size_t n, uint8_t first = 0x01) {
    Bytes out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(first + i);
    return out;
}

inline Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Registry values written with their key created first, as a .reg file import would.
inline void SetDword(platform::Registry& registry, const std::string& key, const std::string& name,
                     uint32_t value) {
    registry.CreateKey(key);
    registry.WriteDword(key, name, value);
}
inline void SetString(platform::Registry& registry, const std::string& key, const std::string& name,
                      const std::string& value) {
    registry.CreateKey(key);
    registry.WriteString(key, name, value);
}

// A private temporary folder, removed with its files.
class TempDir {
  public:
    TempDir() {
        char pattern[] = "/tmp/nalo-link-XXXXXX";
        char* made = ::mkdtemp(pattern);
        path_ = made ? made : "/tmp";
    }
    ~TempDir() { RemoveTree(path_); }
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

  private:
    static void RemoveTree(const std::string& path) {
        if (DIR* d = ::opendir(path.c_str())) {
            while (dirent* e = ::readdir(d)) {
                std::string name = e->d_name;
                if (name == "." || name == "..")
                    continue;
                std::string full = path + "/" + name;
                struct stat st {};
                if (::lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                    RemoveTree(full);
                } else {
                    ::unlink(full.c_str());
                }
            }
            ::closedir(d);
        }
        ::rmdir(path.c_str());
    }
    std::string path_;
};

class FixedSystem final : public platform::System {
  public:
    int family = 2;
    int OsFamily() override { return family; }
    int MajorVersion() override { return 10; }
    std::string TimeOfDay() override { return "12:34:56"; }
    long TickCount() override { return 4242; }
    std::string DocumentsFolder() override { return std::string(); }
};

// Files: the temporary folder given, copies to ports recorded with the bytes copied.
class RecordingFiles final : public platform::Files {
  public:
    struct Copy {
        std::string path;
        std::string port;
        Bytes bytes;
        uint64_t atMs;  // clock time of the copy
    };
    explicit RecordingFiles(platform::Clock* clock) : clock_(clock) {}

    std::string tempDir;
    int copyError = 0;
    std::vector<Copy> copies;
    std::vector<std::string> removedDosDevices;

    std::string TempDirectory() override { return tempDir; }
    int CopyToPort(const std::string& path, const std::string& portName) override {
        if (!FileExists(path))
            return ENOENT;
        copies.push_back({path, portName, ReadFile(path), clock_ ? clock_->NowMs() : 0});
        return copyError;
    }
    void RemoveDosDevice(const std::string& name) override { removedDosDevices.push_back(name); }

  private:
    platform::Clock* clock_;
};

// One printer's two byte streams: what it received on PIPE00, and what it will send on PIPE01.
class FakePrinter {
  public:
    // clock: held on behalf of a blocked read that is given bytes, until it runs again.
    explicit FakePrinter(platform::Clock* clock = nullptr) : blocked_(clock) {}

    // Called with every write to PIPE00 (outside the printer's lock); may queue replies.
    std::function<void(FakePrinter&, const Bytes&)> onWrite;
    // Replaces a write's outcome when set: returns 0 or an error, sets *written.
    std::function<int(size_t writeIndex, size_t count, size_t* written)> writeFault;
    // Delay before each queued item may be read (real time; benchmarks only).
    std::chrono::microseconds latency{0};

    // Queues bytes for the read pipe, split into reads of at most chunk bytes.
    void Send(const Bytes& bytes, size_t chunk = 32) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto ready = std::chrono::steady_clock::now() + latency;
        for (size_t at = 0; at < bytes.size(); at += chunk) {
            size_t n = std::min(chunk, bytes.size() - at);
            queue_.push_back(
                {Bytes(bytes.begin() + at, bytes.begin() + at + n), 0, ready, nullptr});
        }
        Notify();
    }
    // Queues reads exactly as given (each element one read; an empty one reads nothing).
    void SendReads(const std::vector<Bytes>& reads) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto ready = std::chrono::steady_clock::now() + latency;
        for (const Bytes& r : reads)
            queue_.push_back({r, 0, ready, nullptr});
        Notify();
    }
    // Queues bytes that may be read only once gate() holds (checked every millisecond), so a
    // test can order an item after an event it cannot otherwise wait for.
    void SendWhen(const Bytes& bytes, std::function<bool()> gate, size_t chunk = 32) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto ready = std::chrono::steady_clock::now() + latency;
        for (size_t at = 0; at < bytes.size(); at += chunk) {
            size_t n = std::min(chunk, bytes.size() - at);
            queue_.push_back({Bytes(bytes.begin() + at, bytes.begin() + at + n), 0, ready,
                              at == 0 ? gate : nullptr});
        }
        Notify();
    }
    // Queues a failing read (negative errno).
    void SendError(int error) {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back({Bytes(), error, std::chrono::steady_clock::now(), nullptr});
        Notify();
    }
    // The device goes away: pending and later reads fail, pipes no longer open.
    void Vanish() {
        std::lock_guard<std::mutex> lock(mutex_);
        vanished_ = true;
        Notify();
    }
    bool Vanished() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return vanished_;
    }

    std::vector<Bytes> Writes() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return writes_;
    }
    // All bytes written, in order.
    Bytes Wire() const {
        std::lock_guard<std::mutex> lock(mutex_);
        Bytes all;
        for (const Bytes& w : writes_)
            all.insert(all.end(), w.begin(), w.end());
        return all;
    }
    size_t QueuedReads() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return queue_.size();
    }
    int ReadsInProgress() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return readsInProgress_;
    }
    // Blocks (real time, bounded) until a read is pending or the queue is drained.
    bool WaitUntilIdle(std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) const {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, limit, [this] { return queue_.empty() && readsInProgress_ > 0; });
    }

    int Write(const uint8_t* data, size_t count, size_t* written) {
        Bytes bytes(data, data + count);
        size_t index;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (vanished_) {
                *written = 0;
                return ENODEV;
            }
            index = writeCount_++;
        }
        int result = 0;
        *written = count;
        if (writeFault)
            result = writeFault(index, count, written);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            writes_.push_back(Bytes(data, data + *written));
        }
        if (result == 0 && onWrite)
            onWrite(*this, bytes);
        return result;
    }

    long Read(uint8_t* buffer, size_t capacity, const bool& cancelled) {
        std::unique_lock<std::mutex> lock(mutex_);
        ++readsInProgress_;
        cv_.notify_all();
        for (;;) {
            while (!(cancelled || vanished_ || !queue_.empty())) {
                // Nothing to read: this read holds no clock until someone gives it work.
                const int share = blocked_.BeginBlock();
                cv_.wait(lock);
                blocked_.EndBlock(share);
            }
            if (cancelled || vanished_)
                break;
            Item& front = queue_.front();
            if (front.gate && !front.gate()) {
                cv_.wait_for(lock, std::chrono::milliseconds(1));
                continue;
            }
            if (front.readyAt <= std::chrono::steady_clock::now())
                break;
            cv_.wait_until(lock, front.readyAt, [&] { return cancelled || vanished_; });
        }
        --readsInProgress_;
        cv_.notify_all();
        if (cancelled)
            return -ECANCELED;
        if (vanished_)
            return -ENODEV;
        Item& item = queue_.front();
        if (item.error != 0) {
            int error = item.error;
            queue_.pop_front();
            return error;
        }
        size_t n = std::min(capacity, item.bytes.size());
        std::copy(item.bytes.begin(), item.bytes.begin() + n, buffer);
        if (n < item.bytes.size()) {
            item.bytes.erase(item.bytes.begin(), item.bytes.begin() + n);
        } else {
            queue_.pop_front();
        }
        cv_.notify_all();
        return static_cast<long>(n);
    }

    std::mutex& Mutex() const { return mutex_; }
    // Wakes blocked reads (mutex held).
    void Notify() {
        blocked_.Wake();
        cv_.notify_all();
    }

  private:
    struct Item {
        Bytes bytes;
        int error;
        std::chrono::steady_clock::time_point readyAt;
        std::function<bool()> gate;
    };
    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    platform::BlockedReaders blocked_;  // guarded by mutex_
    std::deque<Item> queue_;
    std::vector<Bytes> writes_;
    size_t writeCount_ = 0;
    int readsInProgress_ = 0;
    bool vanished_ = false;
};

class FakeUsbPipe final : public platform::UsbPipe {
  public:
    FakeUsbPipe(std::shared_ptr<FakePrinter> printer, std::string name)
        : printer_(std::move(printer)), name_(std::move(name)) {}

    int Write(const uint8_t* data, size_t count, size_t* written) override {
        return printer_->Write(data, count, written);
    }
    long Read(uint8_t* buffer, size_t capacity) override {
        return printer_->Read(buffer, capacity, cancelled_);
    }
    void Cancel() override {
        std::lock_guard<std::mutex> lock(printer_->Mutex());
        cancelled_ = true;
        printer_->Notify();
    }

  private:
    std::shared_ptr<FakePrinter> printer_;
    std::string name_;
    bool cancelled_ = false;  // guarded by the printer's mutex
};

// A USB bus with scripted interfaces.
class FakeUsbBus final : public platform::UsbBus {
  public:
    struct Interface {
        std::string devicePath;
        Bytes deviceIdRaw;  // with its two-byte length prefix
        bool canOpen = true;
        std::optional<std::string> directSerial;
        std::shared_ptr<FakePrinter> printer;
    };

    // The raw answer of the device-ID request for an ID text: big-endian length, then the text.
    static Bytes RawDeviceId(const std::string& id) {
        size_t total = id.size() + 2;
        Bytes raw(total);
        raw[0] = static_cast<uint8_t>(total >> 8);
        raw[1] = static_cast<uint8_t>(total);
        std::copy(id.begin(), id.end(), raw.begin() + 2);
        return raw;
    }

    // Adds an interface at index of class cls and returns its printer.
    std::shared_ptr<FakePrinter> Add(platform::UsbInterfaceClass cls, int index,
                                     const std::string& devicePath, const std::string& deviceId) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto printer = std::make_shared<FakePrinter>(clock);
        enumeration_[{cls, index}] = devicePath;
        interfaces_[devicePath] = {devicePath, RawDeviceId(deviceId), true, std::nullopt, printer};
        return printer;
    }
    Interface& At(const std::string& devicePath) {
        std::lock_guard<std::mutex> lock(mutex_);
        return interfaces_.at(devicePath);
    }
    // Another path (a symbolic link) leading to the same interface.
    void Alias(const std::string& alias, const std::string& devicePath) {
        std::lock_guard<std::mutex> lock(mutex_);
        aliases_[alias] = devicePath;
    }

    platform::Clock* clock = nullptr;  // handed to the printers Add makes
    bool usesRegistry = false;
    std::map<std::string, std::string> portLinks;  // PortSymbolicName answers
    int pipeOpenFailures = 0;                      // the next so many pipe opens fail with EBUSY

    std::vector<std::pair<platform::UsbInterfaceClass, int>> Enumerated() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return enumerated_;
    }
    std::vector<std::string> PipeOpens() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return pipeOpens_;
    }

    std::optional<std::string> EnumerateInterface(platform::UsbInterfaceClass cls,
                                                  int index) override {
        std::lock_guard<std::mutex> lock(mutex_);
        enumerated_.push_back({cls, index});
        auto it = enumeration_.find({cls, index});
        if (it == enumeration_.end())
            return std::nullopt;
        return it->second;
    }
    bool CanOpen(const std::string& devicePath) override {
        std::lock_guard<std::mutex> lock(mutex_);
        const Interface* i = Find(devicePath);
        return i && i->canOpen && !i->printer->Vanished();
    }
    std::optional<Bytes> DeviceIdRequest(const std::string& devicePath,
                                         size_t outCapacity) override {
        std::lock_guard<std::mutex> lock(mutex_);
        const Interface* i = Find(devicePath);
        if (!i || i->deviceIdRaw.empty())
            return std::nullopt;
        Bytes raw = i->deviceIdRaw;
        if (raw.size() > outCapacity)
            raw.resize(outCapacity);
        return raw;
    }
    bool UsesRegistryDeviceClasses() const override { return usesRegistry; }
    std::optional<std::string> PortSymbolicName(const std::string& sysPortName) override {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = portLinks.find(sysPortName);
        if (it == portLinks.end())
            return std::nullopt;
        return it->second;
    }
    std::optional<std::string> DirectSerialNumber(const std::string& devicePath) override {
        std::lock_guard<std::mutex> lock(mutex_);
        const Interface* i = Find(devicePath);
        return i ? i->directSerial : std::nullopt;
    }
    std::unique_ptr<platform::UsbPipe> OpenPipe(const std::string& devicePath,
                                                const std::string& pipeName, int* error) override {
        std::lock_guard<std::mutex> lock(mutex_);
        pipeOpens_.push_back(devicePath + "|" + pipeName);
        const Interface* i = Find(devicePath);
        int failure = 0;
        if (pipeOpenFailures > 0) {
            --pipeOpenFailures;
            failure = EBUSY;
        } else if (!i || i->printer->Vanished()) {
            failure = ENODEV;
        }
        if (failure) {
            if (error)
                *error = failure;
            return nullptr;
        }
        return std::make_unique<FakeUsbPipe>(i->printer, pipeName);
    }

  private:
    const Interface* Find(const std::string& path) const {
        auto alias = aliases_.find(path);
        auto it = interfaces_.find(alias == aliases_.end() ? path : alias->second);
        return it == interfaces_.end() ? nullptr : &it->second;
    }
    mutable std::mutex mutex_;
    std::map<std::pair<platform::UsbInterfaceClass, int>, std::string> enumeration_;
    std::map<std::string, Interface> interfaces_;
    std::map<std::string, std::string> aliases_;
    std::vector<std::pair<platform::UsbInterfaceClass, int>> enumerated_;
    std::vector<std::string> pipeOpens_;
};

// Everything the link reaches, faked, installed for the lifetime of the object.
class FakeMachine {
  public:
    // realClock, when given, serves instead of the fake clock (benchmarks).
    explicit FakeMachine(platform::Clock* realClock = nullptr)
        : registry(dir.File("registry.reg")), files(&clock) {
        usb.clock = realClock ? realClock : &clock;
        files.tempDir = dir.File("tmp");
        ::mkdir(files.tempDir.c_str(), 0700);
        platform::Platform p;
        p.clock = realClock ? realClock : &clock;
        p.registry = &registry;
        p.usb = &usb;
        p.files = &files;
        p.system = &system;
        p.stateDir = dir.Path();
        p.logPath = dir.File("CorSlc32.log");
        scope = std::make_unique<platform::PlatformScope>(p);
    }
    std::string LogPath() const { return dir.File("CorSlc32.log"); }

    TempDir dir;
    platform::FakeClock clock;
    platform::Registry registry;
    FixedSystem system;
    RecordingFiles files;
    FakeUsbBus usb;
    std::unique_ptr<platform::PlatformScope> scope;
};

}  // namespace nalo::link::testing
