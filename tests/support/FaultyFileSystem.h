#pragma once

#include "assets/storage/StoreFileSystem.h"

#include <cerrno>
#include <cstddef>
#include <string>

namespace support {

/// The store's real file operations, counted, with one step that can be made to fail the way a sick disk
/// does: the call reports `error` as its failure.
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

    Created createNew(const std::string& path) override {
        ++opens;
        return failing == Step::Open ? Created{-1, fault()} : PosixStoreFileSystem::createNew(path);
    }
    eng::FileStatus writeAll(int handle, const char* data, std::size_t size) override {
        if (failing == Step::Write) return fault();
        if (failing == Step::PartialWrite) {
            PosixStoreFileSystem::writeAll(handle, data, size / 2);
            return fault();
        }
        return PosixStoreFileSystem::writeAll(handle, data, size);
    }
    eng::FileStatus syncFile(int handle) override {
        ++fileSyncs;
        return failing == Step::Sync ? fault() : PosixStoreFileSystem::syncFile(handle);
    }
    eng::FileStatus closeFile(int handle) override {
        const eng::FileStatus closed = PosixStoreFileSystem::closeFile(handle);
        return failing == Step::Close ? fault() : closed;
    }
    eng::FileStatus rename(const std::string& from, const std::string& to) override {
        ++renames;
        return failing == Step::Rename ? fault() : PosixStoreFileSystem::rename(from, to);
    }
    eng::FileStatus syncDirectory(const std::string& dir) override {
        return failing == Step::SyncDir ? fault() : PosixStoreFileSystem::syncDirectory(dir);
    }

private:
    eng::FileStatus fault() const { return eng::FileStatus::failed(error); }
};

} // namespace support
