// The virtual machine's own description, kept as machine.ini in its folder: which USB printers and
// parallel ports it has and how each printer behaves. A person may read and edit it; naloctl
// virtual set changes the behaviour keys.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/PrinterBehaviour.h"

namespace nalo::sim {

struct UsbPrinterRecord {
    std::string port;  // "USB001"; its number is the registry's "Port Number"
    std::string modelFile;
    std::string serial;  // empty: none
    std::string usbId;   // "VID_043D&PID_0091"
    std::string deviceId;
    PrinterBehaviour behaviour;

    int PortNumber() const;
};

struct ParallelPortRecord {
    std::string port;       // "LPT1"
    std::string modelFile;  // the printer on it (empty: unknown)
    bool refuses = false;   // fault switch: every delivery fails with EIO (a jammed port)
};

// Layout of machine.ini:
//   [Machine]  OsFamily=2  UsbPrinters=USB001,USB002  ParallelPorts=LPT1
//   [USB001]   ModelFile= Serial= UsbId= DeviceId= LatencyMs= Faults=split,garbage ModelCode=F
//              AlertFirst=0 ContinuationBytes=0
//   [LPT1]     ModelFile= Refuses=1 (only when set)
struct MachineConfig {
    int osFamily = 2;
    std::vector<UsbPrinterRecord> usb;
    std::vector<ParallelPortRecord> parallel;

    // Nothing (and *error) when the file is missing, cut short or a value is not understood.
    static std::optional<MachineConfig> Load(const std::string& path, std::string* error);
    // Written to a temporary file and renamed over the old one.
    bool Save(const std::string& path, std::string* error) const;

    UsbPrinterRecord* FindUsb(const std::string& port);
    const UsbPrinterRecord* FindUsb(const std::string& port) const;
    const ParallelPortRecord* FindParallel(const std::string& port) const;
};

// "USB001" for 1, "USB010" for 10.
std::string UsbPortName(int portNumber);

}  // namespace nalo::sim
