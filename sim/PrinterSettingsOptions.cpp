// Reads and writes printer-settings.ini, the per-printer options of the settings side. The file is
// read afresh every time (no profile cache), because tests and naloctl change it between opens.
#include "sim/PrinterSettingsOptions.h"

#include "platform/AsciiCase.h"
#include "platform/AtomicFile.h"

#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

namespace nalo::sim {

namespace {

using Section = std::vector<std::pair<std::string, std::string>>;
using Sections = std::vector<std::pair<std::string, Section>>;  // file order

// Strips spaces, tabs and carriage returns from both ends, so " usb\r" gives "usb". An all-blank
// string gives "" because find_first_not_of then returns npos.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Cuts the text at commas, trims each item and drops empty ones. For example "a,, b ," gives {"a",
// "b"}, and an empty text gives an empty list.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        item = Trim(item);
        if (!item.empty())
            items.push_back(item);
    }
    return items;
}

// Appends sections to *out in file order and returns false only when the file cannot be opened.
// Blank lines and lines starting with ';' or '#' are skipped. A key line before the first section
// header is dropped because there is no section to hold it. Two sections with the same name stay
// two entries.
bool ReadSections(const std::string& path, Sections* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        // Any bracketed line starts a section, even a blank one: "[]" gives a section named "".
        if (line.front() == '[' && line.back() == ']') {
            out->push_back({Trim(line.substr(1, line.size() - 2)), {}});
            continue;
        }
        // Splits at the first '=', so a value may itself contain '=' ("A=b=c" gives key A, value
        // "b=c").
        size_t eq = line.find('=');
        if (eq == std::string::npos || out->empty())
            continue;
        out->back().second.push_back({Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))});
    }
    return true;
}

// Port names are matched in any case. Any other item must be a whole decimal number from 0 to 255,
// so "usb,7" gives {kPortCodeUsb, 7}. One bad item fails the whole list, and *codes may then hold
// the items read before it.
bool ParsePorts(const std::string& text, std::vector<uint8_t>* codes) {
    codes->clear();
    for (const std::string& item : SplitList(text)) {
        std::string name = platform::AsciiUpper(item);
        if (name == "USB") {
            codes->push_back(kPortCodeUsb);
        } else if (name == "PARALLEL") {
            codes->push_back(kPortCodeParallel);
        } else if (name == "NETWORK") {
            codes->push_back(kPortCodeNetwork);
        } else {
            char* end = nullptr;
            long v = std::strtol(item.c_str(), &end, 10);
            // end == start means no digits were read; a nonzero *end means trailing text, as in
            // "7x". Both fail, as does a number outside one byte.
            if (end == item.c_str() || *end != '\0' || v < 0 || v > 255)
                return false;
            codes->push_back(static_cast<uint8_t>(v));
        }
    }
    return true;
}

// Writes the codes in the order ParsePorts reads them: known codes as lower-case names, others in
// decimal, joined by commas. A saved list therefore reads back to the same codes, and an empty
// list gives "".
std::string PortsText(const std::vector<uint8_t>& codes) {
    std::string text;
    for (uint8_t code : codes) {
        if (!text.empty())
            text += ",";
        if (code == kPortCodeUsb) {
            text += "usb";
        } else if (code == kPortCodeParallel) {
            text += "parallel";
        } else if (code == kPortCodeNetwork) {
            text += "network";
        } else {
            text += std::to_string(code);
        }
    }
    return text;
}

}  // namespace

std::string PrinterSettingsOptionsPath(const std::string& machineDir) {
    return machineDir + "/printer-settings.ini";
}

// *config is reset first, so every return leaves either the defaults or the options fully read.
// Sections are matched to port in any case. If several sections match, all are read in file order
// and a later key wins. Unknown keys are ignored.
bool LoadPrinterSettingsOptions(const std::string& machineDir, const std::string& port,
                                PrinterSettingsConfig* config, std::string* error) {
    *config = PrinterSettingsConfig{};
    const std::string path = PrinterSettingsOptionsPath(machineDir);
    Sections sections;
    if (!ReadSections(path, &sections))
        return true;  // no file: every printer takes the defaults
    // The options go into a separate config and are copied out only at the end, so a bad value
    // leaves *config at its defaults.
    PrinterSettingsConfig read;
    for (const auto& [name, keys] : sections) {
        if (platform::AsciiUpper(name) != platform::AsciiUpper(port))
            continue;
        for (const auto& [key, value] : keys) {
            const std::string k = platform::AsciiUpper(key);
            bool ok = true;
            if (k == "MISSINGSETTINGS") {
                read.missingSettings = SplitList(value);
            } else if (k == "PORTS") {
                ok = ParsePorts(value, &read.portCodes);
            } else if (k == "REGION") {
                // The value is compared upper-cased, so "us", "US", "non-us" and "Non-US" are all
                // accepted; anything else fails.
                const std::string v = platform::AsciiUpper(value);
                ok = v == "US" || v == "NON-US";
                read.nonUs = v == "NON-US";
            }
            if (!ok) {
                if (error)
                    *error = path + ": [" + name + "] " + key + "=" + value + " not understood";
                return false;
            }
        }
    }
    *config = read;
    return true;
}

// A missing or unreadable file just starts from no sections. All three keys of the port are always
// written, each holding the config's current value.
bool SavePrinterSettingsOptions(const std::string& machineDir, const std::string& port,
                                const PrinterSettingsConfig& config, std::string* error) {
    const std::string path = PrinterSettingsOptionsPath(machineDir);
    Sections sections;
    ReadSections(path, &sections);
    Section mine;
    std::string missing;
    for (const std::string& name : config.missingSettings) {
        missing += (missing.empty() ? "" : ",") + name;
    }
    mine.push_back({"MissingSettings", missing});
    mine.push_back({"Ports", PortsText(config.portCodes)});
    mine.push_back({"Region", config.nonUs ? "non-us" : "us"});
    bool replaced = false;
    // Every section whose name matches port in any case gets the new keys and keeps its own
    // spelling of the name, so duplicate sections stay in step.
    for (auto& [name, keys] : sections) {
        if (platform::AsciiUpper(name) == platform::AsciiUpper(port)) {
            keys = mine;
            replaced = true;
        }
    }
    // A port with no section yet gets one at the end, named as port was given.
    if (!replaced)
        sections.push_back({port, mine});

    // The whole text is rebuilt from the parsed sections, so comments and blank lines of the old
    // file are not kept.
    std::string text = "; Settings side of each virtual printer: MissingSettings, Ports, Region\n";
    for (const auto& [name, keys] : sections) {
        text += "[" + name + "]\n";
        for (const auto& [key, value] : keys)
            text += key + "=" + value + "\n";
    }
    // A nonzero result is the failure code that ErrorText turns into words for *error.
    const int failed = platform::WriteFileAtomically(path, text);
    if (failed != 0) {
        if (error)
            *error = "cannot write " + path + ": " + platform::ErrorText(failed);
        return false;
    }
    return true;
}

}  // namespace nalo::sim
