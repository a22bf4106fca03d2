/*
 * Gives store tests a throwaway folder plus whole-file byte reads and writes, so a test can plant
 * or inspect files without going through the store. The fault-injecting file system and the log
 * recorder are brought into the same namespace.
 */
#pragma once

#include "support/FaultyFileSystem.h"
#include "support/LogCapture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace storetest {

/// A fresh folder under the system temp dir, deleted with everything in it at the end of the test.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "squadrun-store-XXXXXX").string();
        path = mkdtemp(pattern.data()) ? pattern : "";
    }
    ~TempDir() {
        // With an error_code a failed delete is ignored; the throwing overload would end the
        // program from a destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        // Iteration order is unspecified, so sort the result before comparing several names.
        for (const auto& e : std::filesystem::directory_iterator(path))
            out.push_back(e.path().filename());
        return out;
    }
    std::string path;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the semicolon, so the bytes are readable on return.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

using support::FaultyFileSystem;
using support::LogCapture;

} // namespace storetest
