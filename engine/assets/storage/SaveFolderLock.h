#pragma once

#include <string>

namespace eng {

/// One game per save folder: an advisory lock on a lock file in the folder, held while the object lives
/// and released by the kernel when the process ends, a crash included. Two games on one folder would
/// each overwrite the other's progress.
class SaveFolderLock {
public:
    enum class Result {
        Locked, // this process holds the folder (or the platform has no file locks; see the .cpp)
        Busy,   // another process holds it
        Error,  // the lock file could not be made or opened; `error` says why
    };

    SaveFolderLock() = default;
    SaveFolderLock(const SaveFolderLock&) = delete;
    SaveFolderLock& operator=(const SaveFolderLock&) = delete;
    ~SaveFolderLock() { release(); }

    /// Takes the lock on `dir` without waiting, through the lock file `fileName` in it (the program names
    /// it). On Error, `error` holds the reason (with the path).
    Result acquire(const std::string& dir, const std::string& fileName, std::string& error);
    /// Lets go of the lock (the lock file stays: deleting it would let two games lock two files).
    void release();
    /// True while this object holds a lock.
    bool held() const { return fd >= 0; }

private:
    int fd = -1;
};

} // namespace eng
