// Checking a PORT argument against the port names and the machine's ports.
#include "cli/PortArgument.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/AsciiCase.h"
#include "platform/Platform.h"

namespace nalo::cli {

namespace {

bool AllDigits(const std::string& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The device node of a parallel port on the real machine: LPTn is /dev/lp(n-1).
std::string ParallelDevice(const std::string& port) {
    // Expects "LPT" followed by digits. For example, LPT3 becomes /dev/lp2.
    return "/dev/lp" + std::to_string(std::stoi(port.substr(3)) - 1);
}

std::string JoinPorts(const std::vector<std::string>& ports) {
    std::string out;
    for (const auto& p : ports)
        out += (out.empty() ? "" : ", ") + p;
    return out;
}

}  // namespace

// Three-digit USB numbers other than 000, and LPT numbers of one or two digits without a leading
// zero, are accepted. For example, "usb001" becomes "USB001", while "USB000", "LPT0", "LPT01" and
// "LPT100" are refused. The stored name is upper case.
bool NormalisePortName(const std::string& given, std::string& port, std::string& error) {
    const std::string upper = platform::AsciiUpper(given);
    // A name of three characters or fewer has no digits, so neither form matches.
    const std::string digits = upper.size() > 3 ? upper.substr(3) : std::string();
    const bool usb = upper.compare(0, 3, "USB") == 0 && digits.size() == 3 && AllDigits(digits) &&
                     digits != "000";
    const bool lpt = upper.compare(0, 3, "LPT") == 0 && !digits.empty() && digits.size() <= 2 &&
                     AllDigits(digits) && digits[0] != '0';
    if (!usb && !lpt) {
        error = "'" + given + "' is not a port; give USBnnn (e.g. USB001) or LPTn (e.g. LPT1)";
        return false;
    }
    port = upper;
    return true;
}

// A virtual machine's list is returned as the session gives it. On the real machine, ports from
// the spooler's queues are gathered first, then parallel device nodes, and add drops duplicates.
std::vector<std::string> MachinePortNames(const app::Session& session) {
    if (session.Virtual())
        return session.MachinePorts();
    std::vector<std::string> ports;
    auto add = [&ports](const std::string& p) {
        if (std::find(ports.begin(), ports.end(), p) == ports.end())
            ports.push_back(p);
    };
    std::vector<platform::SpoolerObject> objects;
    platform::Spooler* spooler = platform::Current().spooler;
    // With no spooler, or a listing that fails, only the device nodes below contribute.
    if (spooler != nullptr && spooler->ListPrinters(objects)) {
        for (const auto& o : objects) {
            std::string port, ignored;
            // A queue whose port is not a USBnnn or LPTn name is skipped.
            if (o.hasPort && NormalisePortName(o.port, port, ignored))
                add(port);
        }
    }
    // /dev/lp0 to /dev/lp9 are probed for existence, giving LPT1 to LPT10.
    for (int n = 0; n < 10; ++n) {
        const std::string device = "/dev/lp" + std::to_string(n);
        if (::access(device.c_str(), F_OK) == 0)
            add("LPT" + std::to_string(n + 1));
    }
    // Different prefixes are ordered descending, so USB comes before LPT. Names with the same
    // prefix are ordered ascending as strings. For example, {LPT2, USB001, LPT10} sorts to USB001,
    // LPT10, LPT2.
    std::sort(ports.begin(), ports.end(), [](const std::string& a, const std::string& b) {
        // USB ports first, as the virtual machine lists them.
        return a.compare(0, 3, b, 0, 3) != 0 ? a > b : a < b;
    });
    return ports;
}

bool CheckMachineHasPort(const app::Session& session, const std::string& port, std::string& error) {
    const std::vector<std::string> ports = MachinePortNames(session);
    if (std::find(ports.begin(), ports.end(), port) == ports.end()) {
        error = "this machine has no port " + port + " (" +
                (ports.empty() ? std::string("it has no printer ports")
                               : "it has " + JoinPorts(ports)) +
                ")";
        // The hint names where the real machine's ports come from, so the user knows what to set
        // up.
        if (!session.Virtual()) {
            error += port.compare(0, 3, "USB") == 0
                         ? "; USB ports come from CUPS queues with a usb:// device (lpstat -v)"
                         : "; a parallel port needs its device node " + ParallelDevice(port);
        }
        return false;
    }
    // An LPT port that exists on the real machine must also be writable by this user. errno from
    // access() gives the reason.
    if (!session.Virtual() && port.compare(0, 3, "LPT") == 0) {
        const std::string device = ParallelDevice(port);
        if (::access(device.c_str(), W_OK) != 0) {
            error = "cannot write to " + port + " (" + device + "): " + std::strerror(errno) +
                    "; ask for membership of the device's group (usually lp)";
            return false;
        }
    }
    return true;
}

}  // namespace nalo::cli
