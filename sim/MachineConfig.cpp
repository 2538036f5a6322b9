// machine.ini: reading and writing the virtual machine's description.
#include "sim/MachineConfig.h"

#include "platform/AtomicFile.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace nalo::sim {

namespace {

using Section = std::map<std::string, std::string>;

// Strips only blanks, tabs and carriage returns, so lines from files with CRLF endings lose their
// trailing \r. For example, " USB001\r" becomes "USB001".
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

// Empty items are dropped. "USB001,,USB002," gives two items, and an empty string gives none.
std::vector<std::string> SplitList(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, ',')) {
        item = Trim(item);
        if (!item.empty())
            out.push_back(item);
    }
    return out;
}

// Rejects empty text, any trailing character and values above 32 bits: "12x" fails because end
// stops at 'x'. A leading '-' is refused explicitly because strtoul would otherwise wrap a
// negative number into a large positive one.
bool ParseUnsigned(const std::string& text, uint32_t& out) {
    if (text.empty())
        return false;
    char* end = nullptr;
    unsigned long v = std::strtoul(text.c_str(), &end, 10);
    if (*end != '\0' || text[0] == '-' || v > 0xFFFFFFFFul)
        return false;
    out = static_cast<uint32_t>(v);
    return true;
}

// {"USB001","USB002"} becomes "USB001,USB002", and an empty list becomes an empty string.
std::string Join(const std::vector<std::string>& items) {
    std::string s;
    for (const auto& i : items)
        s += (s.empty() ? "" : ",") + i;
    return s;
}

}  // namespace

// Converts the characters after the first three. "USB010" gives 10 and "USB1x" gives 1. A name of
// three characters or fewer converts an empty string and gives 0.
int UsbPrinterRecord::PortNumber() const {
    return std::atoi(port.c_str() + (port.size() > 3 ? 3 : port.size()));
}

std::string UsbPortName(int portNumber) {
    char buf[16];
    // The number is padded to at least three digits, and larger numbers simply get more digits. 16
    // bytes hold any int with the prefix.
    std::snprintf(buf, sizeof buf, "USB%03d", portNumber);
    return buf;
}

// Reads every section into a map first, then validates. A repeated key overwrites the earlier
// value, and a repeated section header merges into the same section.
std::optional<MachineConfig> MachineConfig::Load(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<MachineConfig> {
        if (error)
            *error = path + ": " + why;
        return std::nullopt;
    };
    std::ifstream in(path);
    if (!in)
        return fail("cannot be read (not a virtual machine?)");
    std::map<std::string, Section> sections;
    Section* current = nullptr;
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        // Only whole lines starting with ';' or '#' are comments, so "Serial=a;b" keeps "a;b" as
        // its value.
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            auto close = line.find(']');
            if (close == std::string::npos)
                return fail("bad section line '" + line + "'");
            // Anything after the closing bracket is ignored: "[USB001] x" opens section USB001.
            current = &sections[Trim(line.substr(1, close - 1))];
            continue;
        }
        auto eq = line.find('=');
        // A key line before any section, or a line without '=', is rejected. The split is at the
        // first '=', so "DeviceId=A=B" gives the value "A=B".
        if (!current || eq == std::string::npos)
            return fail("bad line '" + line + "'");
        (*current)[Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
    }
    // A missing key and a key with an empty value both read as an empty string. Every optional key
    // below therefore treats them alike.
    auto get = [](const Section& s, const std::string& key) {
        auto it = s.find(key);
        return it == s.end() ? std::string() : it->second;
    };

    // Every file this program writes names both port lists, even empty, and gives each listed
    // port its section with a ModelFile line. A file without them was cut short or emptied:
    // reading it as "no printers" would quietly hide the machine's printers.
    auto section = sections.find("Machine");
    if (section == sections.end())
        return fail("has no [Machine] section (empty or truncated file?)");
    for (const char* key : {"UsbPrinters", "ParallelPorts"}) {
        if (section->second.find(key) == section->second.end())
            return fail(std::string("[Machine] has no ") + key + " line (truncated file?)");
    }
    const Section& machine = section->second;
    auto requirePortSection = [&](const std::string& port) -> bool {
        auto it = sections.find(port);
        return it != sections.end() && it->second.count("ModelFile") != 0;
    };

    MachineConfig config;
    // OsFamily defaults to 2 when the key is absent or empty. Otherwise it must parse as 0, 1 or
    // 2.
    uint32_t family = 2;
    if (!get(machine, "OsFamily").empty() &&
        (!ParseUnsigned(get(machine, "OsFamily"), family) || family > 2)) {
        return fail("OsFamily must be 0, 1 or 2");
    }
    config.osFamily = static_cast<int>(family);
    for (const auto& port : SplitList(get(machine, "UsbPrinters"))) {
        UsbPrinterRecord r;
        r.port = port;
        // The name must be "USB" followed by at least one character that converts to a positive
        // number. "USB000" and "USBX" are both rejected.
        if (port.size() < 4 || port.compare(0, 3, "USB") != 0 || r.PortNumber() <= 0) {
            return fail("'" + port + "' is not a USB port name");
        }
        if (!requirePortSection(port))
            return fail("[" + port + "] with its ModelFile line is missing (truncated file?)");
        // Indexing cannot create a section here, because requirePortSection has just confirmed
        // that it exists.
        const Section& s = sections[port];
        r.modelFile = get(s, "ModelFile");
        r.serial = get(s, "Serial");
        r.usbId = get(s, "UsbId");
        r.deviceId = get(s, "DeviceId");
        std::string text = get(s, "LatencyMs");
        if (!text.empty() && !ParseUnsigned(text, r.behaviour.latencyMs)) {
            return fail(port + " LatencyMs '" + text + "' is not a number");
        }
        std::string bad;
        // The error message names the fault that ParseFaultNames left in bad.
        auto faults = ParseFaultNames(get(s, "Faults"), &bad);
        if (!faults)
            return fail(port + " Faults: unknown fault '" + bad + "'");
        r.behaviour.faults = *faults;
        text = get(s, "ModelCode");
        // An empty ModelCode keeps the default set in PrinterBehaviour. Two or more characters are
        // rejected.
        if (text.size() > 1)
            return fail(port + " ModelCode must be one character");
        if (!text.empty())
            r.behaviour.modelCode = text[0];
        text = get(s, "AlertFirst");
        // Only the exact text "1" turns AlertFirst on. Any other value, such as "yes", silently
        // means off.
        r.behaviour.alertFirst = text == "1";
        text = get(s, "ContinuationBytes");
        if (!text.empty() && !ParseUnsigned(text, r.behaviour.continuationBytes)) {
            return fail(port + " ContinuationBytes '" + text + "' is not a number");
        }
        config.usb.push_back(r);
    }
    // Unlike USB names, parallel port names are not checked against a pattern. Only their section
    // and its ModelFile line are required.
    for (const auto& port : SplitList(get(machine, "ParallelPorts"))) {
        if (!requirePortSection(port))
            return fail("[" + port + "] with its ModelFile line is missing (truncated file?)");
        const std::string refuses = get(sections[port], "Refuses");
        // An empty value or "0" leaves the switch off. Only "1" turns it on.
        if (!refuses.empty() && refuses != "0" && refuses != "1")
            return fail(port + " Refuses must be 0 or 1");
        config.parallel.push_back(
            ParallelPortRecord{port, get(sections[port], "ModelFile"), refuses == "1"});
    }
    return config;
}

// Every USB key is written, even at its default, and both port lists are written even when empty,
// so the file passes Load's completeness checks. Refuses is written only when it is set.
bool MachineConfig::Save(const std::string& path, std::string* error) const {
    std::ostringstream out;
    out << "; Nalo virtual machine. The printers' behaviour keys (LatencyMs, Faults, ModelCode,\n"
           "; AlertFirst, ContinuationBytes) may be changed here or with 'naloctl virtual set'.\n"
           "; Faults: a comma list of";
    // The comment header lists the fault names taken from FaultTable, so it stays in step with the
    // names ParseFaultNames accepts.
    for (const auto& f : FaultTable())
        out << ' ' << f.name;
    out << ".\n\n[Machine]\nOsFamily=" << osFamily << "\n";
    std::vector<std::string> usbPorts, parallelPorts;
    for (const auto& r : usb)
        usbPorts.push_back(r.port);
    for (const auto& r : parallel)
        parallelPorts.push_back(r.port);
    out << "UsbPrinters=" << Join(usbPorts) << "\nParallelPorts=" << Join(parallelPorts) << "\n";
    for (const auto& r : usb) {
        out << "\n[" << r.port << "]\nModelFile=" << r.modelFile << "\nSerial=" << r.serial
            << "\nUsbId=" << r.usbId << "\nDeviceId=" << r.deviceId
            << "\nLatencyMs=" << r.behaviour.latencyMs
            << "\nFaults=" << FaultNames(r.behaviour.faults)
            << "\nModelCode=" << r.behaviour.modelCode
            << "\nAlertFirst=" << (r.behaviour.alertFirst ? 1 : 0)
            << "\nContinuationBytes=" << r.behaviour.continuationBytes << "\n";
    }
    for (const auto& r : parallel) {
        out << "\n[" << r.port << "]\nModelFile=" << r.modelFile << "\n";
        if (r.refuses)
            out << "Refuses=1\n";
    }

    // A nonzero result is an error code, which ErrorText turns into text for the message.
    const int failed = platform::WriteFileAtomically(path, out.str());
    if (failed != 0) {
        if (error)
            *error = "cannot write " + path + ": " + platform::ErrorText(failed);
        return false;
    }
    return true;
}

// Searches linearly and returns the first record whose port matches, or null.
UsbPrinterRecord* MachineConfig::FindUsb(const std::string& port) {
    for (auto& r : usb) {
        if (r.port == port)
            return &r;
    }
    return nullptr;
}

const UsbPrinterRecord* MachineConfig::FindUsb(const std::string& port) const {
    // Reuses the non-const search; the result is handed back as const, so callers cannot change
    // the record through it.
    return const_cast<MachineConfig*>(this)->FindUsb(port);
}

const ParallelPortRecord* MachineConfig::FindParallel(const std::string& port) const {
    for (const auto& r : parallel) {
        if (r.port == port)
            return &r;
    }
    return nullptr;
}

}  // namespace nalo::sim
