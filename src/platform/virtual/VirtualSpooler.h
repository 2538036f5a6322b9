// The virtual machine's print spooler: the printer objects kept in its registry under
// "System\CurrentControlSet\Control\Print\Printers", one subkey each, read raw in enumeration
// order.
#pragma once

#include "platform/Registry.h"
#include "platform/Spooler.h"

namespace nalo::platform::virt {

inline constexpr const char* kSpoolerPrintersKey =
    "System\\CurrentControlSet\\Control\\Print\\Printers";

class VirtualSpooler final : public Spooler {
  public:
    explicit VirtualSpooler(Registry* registry) : registry_(registry) {}
    // False when the printers key is missing. Each subkey gives one object with its "Printer
    // Driver", "Port" and "Name" string values (has* false when a value is missing or not a
    // string).
    bool ListPrinters(std::vector<SpoolerObject>& objects) override;

    // Writes one printer object (the key and its three values). Used when a machine is made.
    static RegStatus AddPrinter(Registry& registry, const std::string& subkey,
                                const std::string& driver, const std::string& port,
                                const std::string& name);

  private:
    Registry* registry_;
};

}  // namespace nalo::platform::virt
