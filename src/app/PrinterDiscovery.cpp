// Printer discovery over the spooler's raw printer objects and the model files' driver lists.
#include "app/PrinterDiscovery.h"

#include <algorithm>

#include "model/Messages.h"
#include "model/ModelFiles.h"
#include "platform/AsciiCase.h"
#include "platform/Platform.h"

namespace nalo::app {

namespace {

// Spooler values were read into 256-byte buffers.
constexpr size_t kMaxSpoolerValue = 255;

// An absent value is empty, and longer text keeps its first 255 characters. A 300-character driver
// name is compared as its first 255.
std::string Value(bool present, const std::string& text) {
    if (!present)
        return std::string();
    return text.size() > kMaxSpoolerValue ? text.substr(0, kMaxSpoolerValue) : text;
}

// "LPT1" and "USB001" count as local; "lpt1" or "COM1" do not.
bool IsLocalPort(const std::string& port) {
    // Case-sensitive on purpose: the spooler spells its local ports in capitals, and a port text
    // in other letters belongs to some other port monitor.
    return port.rfind("LPT", 0) == 0 || port.rfind("USB", 0) == 0;
}

}  // namespace

// Different lengths fail at once; otherwise each byte is compared after ASCII lowering.
bool EqualsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (platform::AsciiLower(a[i]) != platform::AsciiLower(b[i]))
            return false;
    }
    return true;
}

// Port "LPT1" and name "Laser" give "LPT1 - Laser".
std::string MakePrinterKey(const std::string& port, const std::string& name) {
    return port + " - " + name;
}

void FindModelFiles(std::vector<std::string>& modelFiles) {
    // An empty model folder leaves the search to model::FindModelFiles' own default.
    const std::string& dir = platform::Current().modelDir;
    if (dir.empty())
        model::FindModelFiles(modelFiles);
    else
        model::FindModelFiles(modelFiles, dir);
}

void DiscoverPrinters(const std::vector<std::string>& modelFiles, PrinterTables& tables,
                      UserInterface& ui) {
    tables.printers.clear();
    std::vector<platform::SpoolerObject> objects;
    platform::Spooler* spooler = platform::Current().spooler;
    // On failure the message is shown and tables.printers stays empty.
    if (spooler == nullptr || !spooler->ListPrinters(objects)) {
        ui.ShowMessage(model::msg::kSpoolerUnreadableText, model::msg::kSpoolerUnreadableCaption,
                       MessageIcon::Error);
        return;
    }
    // Every file's driver list is read once, not once per printer object.
    std::vector<std::vector<std::string>> driverLists;
    driverLists.reserve(modelFiles.size());
    for (const auto& file : modelFiles)
        driverLists.push_back(model::ReadDriverNames(file));

    for (const auto& object : objects) {
        // Objects whose subkey contains a comma are skipped.
        if (object.subkey.find(',') != std::string::npos)
            continue;
        if (!object.openable)
            continue;
        const std::string driver = Value(object.hasDriver, object.driver);
        for (size_t f = 0; f < modelFiles.size(); ++f) {
            for (const auto& line : driverLists[f]) {
                if (!EqualsNoCase(line, driver))
                    continue;
                // A matching driver on a non-local port adds nothing, but the break below still
                // ends this file's search.
                const std::string port = Value(object.hasPort, object.port);
                if (IsLocalPort(port)) {
                    const std::string key =
                        MakePrinterKey(port, Value(object.hasName, object.name));
                    // A later match for the same port and name overwrites all three entries.
                    tables.printers[key] = port;
                    tables.printerDrivers[key] = driver;
                    tables.printerModelFiles[key] = modelFiles[f];
                }
                break;  // the next model file may list the driver too; the last one wins
            }
        }
    }
}

void RemoveUnansweredPrinters(TextTable& printers, const TextTable& answeredPorts) {
    // erase returns the next iterator, so erasing while walking is well defined.
    for (auto it = printers.begin(); it != printers.end();) {
        if (answeredPorts.count(it->second) == 0) {
            it = printers.erase(it);
        } else {
            ++it;
        }
    }
}

std::vector<std::string> SortedPrinterKeys(const TextTable& printers) {
    std::vector<std::string> keys;
    keys.reserve(printers.size());
    for (const auto& entry : printers)
        keys.push_back(entry.first);
    // Compares lowered bytes as unsigned values. When one key is a prefix of the other, the
    // shorter comes first, so "USB1" sorts before "USB10".
    std::sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
        const size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i) {
            const char x = platform::AsciiLower(a[i]);
            const char y = platform::AsciiLower(b[i]);
            if (x != y)
                return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        }
        if (a.size() != b.size())
            return a.size() < b.size();
        // Keys equal apart from letter case are ordered by exact comparison, which puts "LPT1 - A"
        // before "lpt1 - a" and keeps the order stable from run to run.
        return a < b;
    });
    return keys;
}

}  // namespace nalo::app
