/*
 * Reads a file's raw bytes through a buffer, assigning the caller's string only after the checks
 * pass.
 */
#include "FileText.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace app {

bool readFileText(const std::string& path, std::string& text, std::string& error) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = "is a folder";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    std::ostringstream buffer;
    // An empty file sets failbit on buffer, not on file, so it still succeeds with empty text.
    buffer << file.rdbuf();
    if (file.bad()) {
        error = "read failed";
        return false;
    }
    text = buffer.str();
    return true;
}

} // namespace app
