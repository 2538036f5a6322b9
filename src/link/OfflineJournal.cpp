// The offline journal: one port name a line, rewritten whole on every change.
#include "link/OfflineJournal.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "link/DiagnosticLog.h"
#include "platform/AtomicFile.h"

namespace nalo::link {

namespace {

// Reads one port name per line and skips empty lines; a missing or unreadable file gives an empty
// list, because getline fails at once on a stream that never opened.
std::vector<std::string> ReadPorts(const std::string& path) {
    std::vector<std::string> ports;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty())
            ports.push_back(line);
    }
    return ports;
}

void WritePorts(const std::string& path, const std::vector<std::string>& ports) {
    std::string text;
    for (const std::string& p : ports)
        text += p + "\n";
    // The whole list replaces the file in one step; a failed write is only logged, so the old
    // journal stays on disk and the caller never learns of the failure.
    const int error = platform::WriteFileAtomically(path, text);
    if (error != 0) {
        LogMessage(kLogOutline, "offline journal %s not written: %s\n", path.c_str(),
                   platform::ErrorText(error).c_str());
    }
}

}  // namespace

std::string JournalPath(const std::string& stateDir) {
    return stateDir + "/offline-printers";
}

bool JournalHasPort(const std::string& stateDir, const std::string& portName) {
    // An empty stateDir means no journal is kept, so no port ever counts as offline.
    if (stateDir.empty())
        return false;
    const std::vector<std::string> ports = ReadPorts(JournalPath(stateDir));
    return std::find(ports.begin(), ports.end(), portName) != ports.end();
}

void JournalAddPort(const std::string& stateDir, const std::string& portName) {
    if (stateDir.empty())
        return;
    std::vector<std::string> ports = ReadPorts(JournalPath(stateDir));
    // A port already listed leaves the file unwritten, so the add never creates a duplicate.
    if (std::find(ports.begin(), ports.end(), portName) != ports.end())
        return;
    ports.push_back(portName);
    WritePorts(JournalPath(stateDir), ports);
}

void JournalRemovePort(const std::string& stateDir, const std::string& portName) {
    if (stateDir.empty())
        return;
    std::vector<std::string> ports = ReadPorts(JournalPath(stateDir));
    auto it = std::find(ports.begin(), ports.end(), portName);
    // A port not listed causes no rewrite; otherwise only the first matching line is erased.
    if (it == ports.end())
        return;
    ports.erase(it);
    WritePorts(JournalPath(stateDir), ports);
}

}  // namespace nalo::link
