// The platform context: which backend serves each platform service for this process. The link,
// the exchange and the start-up reach the operating system only through it. Tests install their
// own context (virtual machine, fake clock) and restore the previous one afterwards.
#pragma once

#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/Spooler.h"
#include "platform/System.h"
#include "platform/UsbBus.h"

namespace nalo::platform {

struct Platform {
    Clock* clock = nullptr;
    Registry* registry = nullptr;
    UsbBus* usb = nullptr;
    Files* files = nullptr;
    System* system = nullptr;
    Spooler* spooler = nullptr;
    Shell* shell = nullptr;
    std::string stateDir;  // registry file, log, lock file
    std::string logPath;   // link diagnostic log
    std::string libDir;    // the program's own library folder (bidirectional-communication library)
    std::string modelDir;  // the model description files (*.ini); empty: ./cfg
    std::string helpDir;   // the help pages; empty: the working folder
};

// The context in force, as the program's main (or a test) installed it. Using the platform before
// anything is installed throws std::logic_error: no backend is picked behind the program's back.
Platform& Current();

// Installs ctx for as long as the scope lives; the previous context comes back afterwards.
class PlatformScope {
  public:
    explicit PlatformScope(const Platform& ctx);
    ~PlatformScope();
    PlatformScope(const PlatformScope&) = delete;
    PlatformScope& operator=(const PlatformScope&) = delete;

  private:
    Platform previous_;
};

// Default state directory: $NALO_STATE_DIR, else /var/lib/nalo.
std::string DefaultStateDir();

}  // namespace nalo::platform
