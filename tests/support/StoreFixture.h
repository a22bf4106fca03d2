/*
 * Brings the shared test helpers into one namespace and adds a writer to pair with readFile.
 */
#pragma once

#include "support/FaultyFileSystem.h"
#include "support/LogCapture.h"
#include "support/Scratch.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace storetest {

using TempDir = support::ScratchDir;
using support::readFile;

inline void writeFile(const std::string& path, const std::string& bytes) {
    // The temporary stream closes as this statement ends, so a read straight afterwards sees all
    // the bytes.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

using support::FaultyFileSystem;
using support::LogCapture;

} // namespace storetest
