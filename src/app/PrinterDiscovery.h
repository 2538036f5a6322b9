// Printer discovery: the model description files, the spooler's printer objects whose driver a
// model file lists and that sit on a parallel or USB port, the thinning after the probe, and the
// order in which the chooser lists the survivors.
#pragma once

#include <string>
#include <vector>

#include "app/UserInterface.h"
#include "exchange/Templates.h"

namespace nalo::app {

using exchange::TextTable;

// The printer tables of the start-up, all keyed by printer key.
struct PrinterTables {
    TextTable printers;           // printer key -> port name
    TextTable printerDrivers;     // printer key -> driver name
    TextTable printerModelFiles;  // printer key -> model description file
};

// Printer key: port name, " - ", printer name. The port name is what tells two printers of the
// same name apart: parallel ports are LPT1..LPTn, and each USB printer has its own USBnnn port
// (on Linux numbered in a stable order that follows the device serials; a virtual machine gives
// each of its printers its own port). The name is the spooler object's "Name" (on Linux the CUPS
// queue name, unique on the machine).
std::string MakePrinterKey(const std::string& port, const std::string& name);

// Appends "./cfg/NAME.ini" for every model description file under the working directory.
void FindModelFiles(std::vector<std::string>& modelFiles);

// Walks the spooler's printer objects (platform::Current().spooler) and fills tables. Shows the
// spooler-unreadable message through ui when the printer list cannot be read.
void DiscoverPrinters(const std::vector<std::string>& modelFiles, PrinterTables& tables,
                      UserInterface& ui);

// Removes every printer whose port is not a key of answeredPorts (only tables.printers).
void RemoveUnansweredPrinters(TextTable& printers, const TextTable& answeredPorts);

// The printer keys in the chooser's order (alphabetical, letter case ignored).
std::vector<std::string> SortedPrinterKeys(const TextTable& printers);

// ASCII-only case-insensitive equality (driver names, the OEM brand).
bool EqualsNoCase(const std::string& a, const std::string& b);

}  // namespace nalo::app
