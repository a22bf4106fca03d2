#pragma once

#include "assets/storage/StoreFileSystem.h"

#include <cerrno>
#include <cstddef>
#include <string>

namespace support {

/// The store's real file operations, counted, with one step that can be made to fail the way a sick disk
/// does: the call reports failure and leaves `error` in errno.
class FaultyFileSystem : public eng::PosixStoreFileSystem {
public:
    enum class Step {
        None,
        Open,
        Write,        // nothing lands
        PartialWrite, // a disk that fills up part way: half the bytes land, then the write fails
        Sync,
        Close,
        Rename,
        SyncDir
    };
    Step failing = Step::None;
    int error = ENOSPC;

    int opens = 0;
    int fileSyncs = 0;
    int renames = 0;

    int createNew(const std::string& path) override {
        ++opens;
        return failing == Step::Open ? fail(-1) : PosixStoreFileSystem::createNew(path);
    }
    bool writeAll(int handle, const char* data, std::size_t size) override {
        if (failing == Step::Write) return fail(false);
        if (failing == Step::PartialWrite) {
            PosixStoreFileSystem::writeAll(handle, data, size / 2);
            return fail(false);
        }
        return PosixStoreFileSystem::writeAll(handle, data, size);
    }
    bool syncFile(int handle) override {
        ++fileSyncs;
        return failing == Step::Sync ? fail(false) : PosixStoreFileSystem::syncFile(handle);
    }
    bool closeFile(int handle) override {
        const bool ok = PosixStoreFileSystem::closeFile(handle);
        return failing == Step::Close ? fail(false) : ok;
    }
    bool rename(const std::string& from, const std::string& to) override {
        ++renames;
        return failing == Step::Rename ? fail(false) : PosixStoreFileSystem::rename(from, to);
    }
    bool syncDirectory(const std::string& dir) override {
        return failing == Step::SyncDir ? fail(false) : PosixStoreFileSystem::syncDirectory(dir);
    }

private:
    template <class T> T fail(T result) const {
        errno = error;
        return result;
    }
};

} // namespace support
