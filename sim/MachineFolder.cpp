// Reading a virtual machine folder without opening the machine.
#include "sim/MachineFolder.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/Registry.h"
#include "platform/virtual/VirtualFiles.h"
#include "platform/virtual/VirtualSpooler.h"

namespace nalo::sim {

namespace {
// The description file whose presence marks a folder as a machine.
std::string MachineFile(const std::string& dir) {
    return dir + "/machine.ini";
}
}  // namespace

// The error_code overload makes a missing or inaccessible folder return false instead of throwing.
bool HoldsMachine(const std::string& dir) {
    std::error_code ec;
    return std::filesystem::is_regular_file(MachineFile(dir), ec);
}

std::optional<MachineConfig> LoadMachineFolder(const std::string& dir, std::string* error) {
    // This check comes before Load so that a folder without a description gets a message naming
    // the folder rather than a file read error.
    if (!HoldsMachine(dir)) {
        if (error)
            *error = dir + " holds no virtual machine";
        return std::nullopt;
    }
    return MachineConfig::Load(MachineFile(dir), error);
}

std::vector<uint8_t> ReadDelivery(const std::string& dir, const std::string& port) {
    // If the delivery file cannot be opened, the stream is in a failed state and the iterators
    // yield nothing, so the result is empty. The extra parentheses keep the vector construction
    // from being parsed as a function declaration.
    std::ifstream in(platform::virt::VirtualFiles::DeliveryFile(dir, port), std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

std::vector<platform::SpoolerObject> ReadSpoolerObjects(const std::string& dir) {
    platform::Registry registry(dir + "/registry.reg");
    platform::virt::VirtualSpooler spooler(&registry);
    std::vector<platform::SpoolerObject> objects;
    // On failure any partial list is discarded, so a failed read and a spooler with no printers
    // both return empty.
    if (!spooler.ListPrinters(objects))
        objects.clear();
    return objects;
}

}  // namespace nalo::sim
