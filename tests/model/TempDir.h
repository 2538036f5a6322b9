// A temporary folder for the model tests' small INI fixtures, removed with everything in it.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

namespace nalo::model::testing {

class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "nalo-model-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        path_ = made != nullptr ? std::filesystem::path(made) : std::filesystem::path();
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // Writes text (bytes as given) to name inside the folder and returns the file's path.
    std::string Write(const std::string& name, const std::string& text) const {
        std::filesystem::path p = path_ / name;
        std::ofstream out(p, std::ios::binary);
        out << text;
        return p.string();
    }

  private:
    std::filesystem::path path_;
};

}  // namespace nalo::model::testing
