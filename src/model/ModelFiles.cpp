// The list of model description files and the two small lookups the start-up makes in every file
// (OEM brand, driver names).
#include "model/ModelFiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "model/IniFile.h"

namespace nalo::model {

namespace {

// The pattern "*.ini" matched the extension without regard to letter case on the platform the
// files were first written for, so "MODEL.INI" is a model file too.
bool HasIniExtension(const std::string& name) {
    if (name.size() < 4) {
        return false;
    }
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return ext == ".ini";
}

}  // namespace

void FindModelFiles(std::vector<std::string>& files, const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) {
        return;
    }
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            break;
        }
        std::error_code typeEc;
        if (!it->is_regular_file(typeEc) || typeEc) {
            continue;
        }
        std::string name = it->path().filename().string();
        if (HasIniExtension(name)) {
            names.push_back(name);
        }
    }
    // The directory listing of the original platform came back in name order; sorting by bytes
    // gives every run the same order, which decides which file wins a shared driver name.
    std::sort(names.begin(), names.end());
    std::string prefix = dir;
    if (prefix.empty() || prefix.back() != '/') {
        prefix += '/';
    }
    for (const std::string& name : names) {
        files.push_back(prefix + name);
    }
}

std::string ReadOemStringRaw(const std::string& modelFile) {
    return IniFile::Open(modelFile)->GetString("OEM", "OEMString", "", 70);
}

std::vector<std::string> ReadDriverNames(const std::string& modelFile) {
    return IniFile::Open(modelFile)->GetSection("DriverNames", 32767);
}

}  // namespace nalo::model
