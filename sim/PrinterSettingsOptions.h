// How each printer of a virtual machine differs on its settings side (settings its variant lacks,
// interfaces it reports, region), kept as printer-settings.ini in the machine's folder:
//   [USB001]
//   MissingSettings=Finish.Duplex,Finish.DuplexBind
//   Ports=usb,parallel          (names usb, parallel, network, or decimal interface codes)
//   Region=us                   (us or non-us: the factory defaults it starts from and restores)
// A port without a section, and a key left out, take the defaults of PrinterSettingsConfig.
#pragma once

#include <string>

#include "sim/PrinterSettings.h"

namespace nalo::sim {

// "<machineDir>/printer-settings.ini".
std::string PrinterSettingsOptionsPath(const std::string& machineDir);

// The options of port (any case) in machineDir. False with *error (one line) when the file exists
// but a value is not understood; *config then holds the defaults.
bool LoadPrinterSettingsOptions(const std::string& machineDir, const std::string& port,
                                PrinterSettingsConfig* config, std::string* error = nullptr);

// Stores the options of port (replacing its section, keeping the others), written to a temporary
// file and renamed over the old one. A machine open in a process takes them at its next Open.
bool SavePrinterSettingsOptions(const std::string& machineDir, const std::string& port,
                                const PrinterSettingsConfig& config, std::string* error = nullptr);

}  // namespace nalo::sim
