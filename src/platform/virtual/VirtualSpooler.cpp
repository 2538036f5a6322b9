// Virtual spooler over the machine's registry.
#include "platform/virtual/VirtualSpooler.h"

namespace nalo::platform::virt {

bool VirtualSpooler::ListPrinters(std::vector<SpoolerObject>& objects) {
    // A missing printers key gives false and leaves objects untouched.
    if (registry_->OpenKey(kSpoolerPrintersKey) != RegStatus::Ok)
        return false;
    std::string subkey;
    // Objects are appended to what the caller passed in. Enumeration ends at the first index whose
    // status is not Ok.
    for (size_t i = 0; registry_->EnumSubKey(kSpoolerPrintersKey, i, subkey) == RegStatus::Ok;
         ++i) {
        SpoolerObject o;
        o.subkey = subkey;
        const std::string key = std::string(kSpoolerPrintersKey) + "\\" + subkey;
        // A subkey that cannot be opened still yields an object, with openable false and none of
        // its values read.
        o.openable = registry_->OpenKey(key) == RegStatus::Ok;
        if (o.openable) {
            o.hasDriver = registry_->ReadString(key, "Printer Driver", o.driver) == RegStatus::Ok;
            o.hasPort = registry_->ReadString(key, "Port", o.port) == RegStatus::Ok;
            o.hasName = registry_->ReadString(key, "Name", o.name) == RegStatus::Ok;
        }
        objects.push_back(std::move(o));
    }
    return true;
}

RegStatus VirtualSpooler::AddPrinter(Registry& registry, const std::string& subkey,
                                     const std::string& driver, const std::string& port,
                                     const std::string& name) {
    const std::string key = std::string(kSpoolerPrintersKey) + "\\" + subkey;
    // Each write runs only while the previous status is Ok, so the first failure is returned and
    // may leave a key holding only some of its values.
    RegStatus st = registry.CreateKey(key);
    if (st == RegStatus::Ok)
        st = registry.WriteString(key, "Printer Driver", driver);
    if (st == RegStatus::Ok)
        st = registry.WriteString(key, "Port", port);
    if (st == RegStatus::Ok)
        st = registry.WriteString(key, "Name", name);
    return st;
}

}  // namespace nalo::platform::virt
