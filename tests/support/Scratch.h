#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace support {

/// A new, empty folder under the temporary folder named after `name` (a slash in it, as in a
/// parameterised test's name, becomes an underscore) and a mkdtemp suffix, which it keeps when the caller
/// goes. Process ids do not make names unique: a wasm program's is the same in every run.
inline std::filesystem::path freshFolder(std::string name) {
    for (char& c : name)
        if (c == '/') c = '_';
    std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
    return mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
}

/// A fresh folder of its own under the temporary folder (made by mkdtemp, so tests running side by side,
/// shuffled or repeated never share one), removed with everything in it when it goes.
class ScratchDir {
public:
    explicit ScratchDir(std::string_view prefix = "squadrun") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        path = mkdtemp(pattern.data()) ? pattern : "";
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    /// A path inside the folder.
    std::string file(const std::string& name) const { return path + "/" + name; }
    /// The names of what the folder holds, in no particular order.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(path))
            out.push_back(e.path().filename());
        return out;
    }

    std::string path; // empty when the folder could not be made
};

/// A file's bytes; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace support
