#pragma once

#include "assets/storage/StoreFileSystem.h"
#include "base/Log.h"

#include <cerrno>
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
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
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
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

/// The real file operations, counted, with one step that can be made to fail.
class FaultyFileSystem : public eng::PosixStoreFileSystem {
public:
    enum class Step { None, Open, Write, Sync, Close, Rename, SyncDir };
    Step failing = Step::None;
    int renames = 0;
    int opens = 0;

    int createNew(const std::string& p) override {
        ++opens;
        if (failing == Step::Open) return fail(-1);
        return PosixStoreFileSystem::createNew(p);
    }
    bool writeAll(int h, const char* d, std::size_t n) override {
        if (failing == Step::Write) {
            // A disk that fills up half way: some bytes land, then the write fails.
            PosixStoreFileSystem::writeAll(h, d, n / 2);
            return fail(false);
        }
        return PosixStoreFileSystem::writeAll(h, d, n);
    }
    bool syncFile(int h) override {
        return failing == Step::Sync ? fail(false) : PosixStoreFileSystem::syncFile(h);
    }
    bool closeFile(int h) override {
        bool ok = PosixStoreFileSystem::closeFile(h);
        return failing == Step::Close ? fail(false) : ok;
    }
    bool rename(const std::string& from, const std::string& to) override {
        ++renames;
        return failing == Step::Rename ? fail(false) : PosixStoreFileSystem::rename(from, to);
    }
    bool syncDirectory(const std::string& d) override {
        return failing == Step::SyncDir ? fail(false) : PosixStoreFileSystem::syncDirectory(d);
    }

private:
    template <class T> T fail(T result) {
        errno = ENOSPC;
        return result;
    }
};

/// Collects log lines while alive.
class LogCapture {
public:
    LogCapture() {
        eng::setLogObserver([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() { eng::setLogObserver(nullptr); }
    std::vector<std::string> lines;
};

} // namespace storetest
