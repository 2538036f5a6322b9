// The list of model description files: cfg/*.ini relative to the working directory.
#pragma once

#include <string>
#include <vector>

namespace nalo::model {

// Appends to files every match of "<dir>/*.ini" ("./cfg" by default), each recorded as the folder
// prefix "./cfg/" followed by the file name, in file-name order (the order in which the directory
// listing of the original platform delivered them). Only regular files; no other filtering.
void FindModelFiles(std::vector<std::string>& files, const std::string& dir = "./cfg");

// [OEM] OEMString of a file as written (at most 69 characters), empty when missing.
std::string ReadOemStringRaw(const std::string& modelFile);

// [DriverNames] lines of a file (32767-byte section buffer).
std::vector<std::string> ReadDriverNames(const std::string& modelFile);

}  // namespace nalo::model
