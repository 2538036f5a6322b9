// Virtual machine file services.
#include "platform/virtual/VirtualFiles.h"

#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>

namespace nalo::platform::virt {

VirtualFiles::VirtualFiles(std::string machineDir, std::vector<std::string> parallelPorts,
                           ParallelSink sink)
    : dir_(std::move(machineDir)), sink_(std::move(sink)) {
    // Ports are stored in normalised form, so CopyToPort can compare a caller's "lpt1:" against
    // them with a plain string match.
    for (const auto& p : parallelPorts)
        ports_.push_back(NormalisePort(p));
}

std::string VirtualFiles::NormalisePort(const std::string& portName) {
    std::string p = portName;
    // Every trailing colon is stripped ("LPT1::" becomes "LPT1"), and only ASCII a to z is
    // uppercased; other bytes pass through unchanged.
    while (!p.empty() && p.back() == ':')
        p.pop_back();
    for (auto& c : p) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return p;
}

std::string VirtualFiles::DeliveryFile(const std::string& machineDir, const std::string& port) {
    return machineDir + "/delivery-" + NormalisePort(port) + ".bin";
}

std::string VirtualFiles::TempDirectory() {
    const std::string tmp = dir_ + "/tmp";
    ::mkdir(tmp.c_str(), 0755);
    return tmp;
}

int VirtualFiles::CopyToPort(const std::string& path, const std::string& portName) {
    const std::string port = NormalisePort(portName);
    // An unknown port fails with ENOENT before the source file is opened.
    if (std::find(ports_.begin(), ports_.end(), port) == ports_.end())
        return ENOENT;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ENOENT;
    // The whole file is read into memory. An empty file gives an empty vector, which is still
    // handed to the sink and appends nothing.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    // The port's consumer comes first: bytes it refuses were never delivered and stay out of
    // the delivery file.
    if (sink_) {
        if (const int refused = sink_(port, bytes); refused != 0)
            return refused;
    }
    // The lock covers only the append, so sink calls from different threads may overlap, but two
    // deliveries never interleave in the file.
    std::lock_guard<std::mutex> lock(mutex_);
    std::ofstream out(DeliveryFile(dir_, port), std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // EIO when the delivery file cannot be opened or written; by then the sink has already
    // accepted the bytes.
    return out ? 0 : EIO;
}

void VirtualFiles::RemoveDosDevice(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The name is kept in memory before the log is written, so a log that cannot be opened still
    // leaves it recorded.
    removed_.push_back(name);
    std::ofstream out(dir_ + "/dos-devices.log", std::ios::app);
    out << "removed " << name << "\n";
}

std::vector<std::string> VirtualFiles::RemovedDosDevices() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return removed_;
}

}  // namespace nalo::platform::virt
