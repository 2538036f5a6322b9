// The spooler's printer list on Linux: the CUPS queues, read through libcups from the server the
// client is configured for (CUPS_SERVER, client.conf, or the local scheduler).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Spooler.h"
#include "platform/linux/CupsPortNames.h"

namespace nalo::platform::linuxbackend {

// Each permanent CUPS queue becomes one printer object: the queue name as subkey and Name, the
// driver's NickName (printer-make-and-model) as Printer Driver, and the port named from the
// device URI (CupsPortNames.h). Temporary queues (network printers the scheduler set up on demand,
// printer-is-temporary) and saved option instances of a queue ("queue/instance") are left out:
// neither is a printer object of its own. Thread contract: callable from any thread; libcups keeps
// its connection per thread.
class CupsSpooler final : public Spooler {
  public:
    bool ListPrinters(std::vector<SpoolerObject>& objects) override;

    // The device URI of the USB port (USB001, ...), from a fresh look at the queues, numbered as
    // ListPrinters numbers them. Nothing when no queue has that port or the server cannot be read.
    std::optional<std::string> UsbPortUri(const std::string& portName);

    // The permanent queues in the scheduler's order; nothing when the server cannot be asked.
    static std::optional<std::vector<CupsQueue>> QueryQueues();
};

}  // namespace nalo::platform::linuxbackend
