// The plug-in point for a virtual printer's settings side: the settings read and write, the ports
// query, restore defaults, and whatever else the transport side does not answer itself.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "sim/NpaWire.h"

namespace nalo::sim {

// What the printer tells its settings side along with each packet.
struct CommandContext {
    bool offline = false;     // the printer's state when the packet arrived
    bool parallel = false;    // the packet came through a parallel delivery (no answer possible)
    bool wantsReply = false;  // the packet's flags have 0x10 (response requested)
};

// Implemented by the settings side. A printer calls it for every packet it does not handle
// itself (the transport side handles the start packet, alert registration and deregistration,
// offline/online, the preparatory packet and the model query), whether or not the packet asks for
// a response, so that writes delivered without one (parallel port, command files) are applied too.
//
// Thread contract: a printer calls its responder one call at a time, with the printer's own lock
// held, from whichever thread wrote the bytes. A responder must not call back into the printer.
class SettingsResponder {
  public:
    virtual ~SettingsResponder() = default;

    // packet: one whole NPA packet as received (header included).
    // Returns the whole reply packet (header included; the printer sends it as given, apart from
    // splitting it into continuation packets and applying its fault switches), an empty Bytes for
    // "handled, nothing to answer", or nothing when the command is not known here. An unknown
    // command that asks for a response gets the printer's command-error reply (flags 0x88).
    // When the packet asks for no response, whatever is returned is dropped.
    virtual std::optional<Bytes> Answer(const Bytes& packet, const CommandContext& context) = 0;
};

// Who a responder serves: enough to find the model file and keep state beside the machine.
struct ResponderSite {
    std::string port;        // "USB001", "LPT1"
    std::string modelFile;   // model description file of the printer on that port
    std::string serial;      // USB serial number, empty for none and for parallel ports
    std::string machineDir;  // the virtual machine's folder (state files belong there)
};

// The settings side a virtual machine gives each of its printers and parallel ports when it opens.
// Defined in sim/SettingsResponderFactory.cpp, the one file the settings side replaces; the
// transport side's own definition gives none (nullptr), so unknown commands get command errors.
std::shared_ptr<SettingsResponder> MakeSettingsResponder(const ResponderSite& site);

}  // namespace nalo::sim
