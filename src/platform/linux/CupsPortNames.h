// Spooler port names for CUPS queues: how a queue's device URI becomes the port text that the
// printer discovery and the link understand (USB001..., LPT1..., or the URI itself).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace nalo::platform::linuxbackend {

// One CUPS destination as far as the spooler needs it.
struct CupsQueue {
    std::string name;  // queue name
    bool hasMakeAndModel = false;
    std::string makeAndModel;  // printer-make-and-model: the driver's NickName
    bool hasDeviceUri = false;
    std::string deviceUri;  // device-uri
};

// USB port names of a set of queues. The distinct usb:// device URIs are sorted by their bytes and
// numbered from 1 in that order: the first is USB001, the next USB002, and so on. So the same set
// of USB queues always gives the same names, whatever order CUPS lists them in, and two queues on
// one printer (same URI) share one port. Adding a queue whose URI sorts earlier renumbers the ones
// after it, as a newly installed printer does.
std::map<std::string, std::string> UsbPortNames(const std::vector<CupsQueue>& queues);

// The port text of one queue: "USBnnn" from usbPorts for a usb:// URI, "LPT(N+1)" for
// parallel:/dev/lpN, and for any other URI the URI itself (the discovery keeps only LPT and USB
// ports, so network, file and other queues fall out there, by its own rule).
std::string PortForDeviceUri(const std::string& uri,
                             const std::map<std::string, std::string>& usbPorts);

// True when the URI's scheme is usb (schemes compare without regard to case).
bool IsUsbUri(const std::string& uri);

}  // namespace nalo::platform::linuxbackend
