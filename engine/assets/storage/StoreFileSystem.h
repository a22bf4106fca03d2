#pragma once

#include <cerrno>
#include <cstddef>
#include <string>

namespace eng {

/// What one file operation came to: `error` is 0 when it was done, otherwise the errno value that says
/// why, taken when the call failed (nothing the caller does afterwards can overwrite it, as errno can be).
struct FileStatus {
    int error = 0;

    bool ok() const { return error == 0; }
    /// A failure with `error`; a failure reported without a reason is EIO, so it never reads as success.
    static FileStatus failed(int error) { return FileStatus{error != 0 ? error : EIO}; }
};

/// The file operations the key-value store needs, behind an interface so tests can inject faults
/// (a full disk, a failing rename) and count writes. The shipped store uses PosixStoreFileSystem.
class StoreFileSystem {
public:
    enum class ReadResult {
        Ok,
        Missing,
        Error,      // ReadStatus::error says why
        NotRegular, // a FIFO, a device, a folder, a socket, or a link to one: never read
        TooLarge,   // a regular file above kMaxFileBytes: never read whole
    };
    struct ReadStatus {
        ReadResult result = ReadResult::Ok;
        int error = 0; // the errno value of an Error; 0 otherwise
    };
    /// A file made for writing: `handle` >= 0 when `status` is ok, -1 otherwise.
    struct Created {
        int handle = -1;
        FileStatus status;
    };

    /// The largest store file read: far above any real save (a few kilobytes), far below what would
    /// strain memory. A larger file is treated as unreadable.
    static constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

    virtual ~StoreFileSystem() = default;

    /// Reads the whole file into `bytes`; Missing when it does not exist.
    virtual ReadStatus readAll(const std::string& path, std::string& bytes) = 0;
    /// True when something (file, folder, link) exists at `path`.
    virtual bool exists(const std::string& path) = 0;
    /// Creates `path` as a new file for writing. Fails (EEXIST) when anything already has the name, a
    /// link included: nothing is followed or truncated.
    virtual Created createNew(const std::string& path) = 0;
    /// Writes every byte (retrying short writes).
    virtual FileStatus writeAll(int handle, const char* data, std::size_t size) = 0;
    /// Flushes the file's data to the device (fsync).
    virtual FileStatus syncFile(int handle) = 0;
    /// Closes the handle, which is gone whatever the result; a failure is a deferred write error.
    virtual FileStatus closeFile(int handle) = 0;
    /// Renames `from` to `to`, replacing `to` atomically when it exists.
    virtual FileStatus rename(const std::string& from, const std::string& to) = 0;
    /// Deletes a file (a link itself, never what it points at).
    virtual FileStatus remove(const std::string& path) = 0;
    /// Flushes a folder's entries to the device so a finished rename survives a power cut.
    virtual FileStatus syncDirectory(const std::string& dir) = 0;
    /// Creates a folder and any missing parents; ok when it is a folder afterwards.
    virtual FileStatus createDirectories(const std::string& dir) = 0;
};

/// The real file operations (POSIX open/write/fsync/rename).
class PosixStoreFileSystem : public StoreFileSystem {
public:
    /// The process-wide instance the store uses unless a test replaces it.
    static PosixStoreFileSystem* getInstance();

    ReadStatus readAll(const std::string& path, std::string& bytes) override;
    bool exists(const std::string& path) override;
    Created createNew(const std::string& path) override;
    FileStatus writeAll(int handle, const char* data, std::size_t size) override;
    FileStatus syncFile(int handle) override;
    FileStatus closeFile(int handle) override;
    FileStatus rename(const std::string& from, const std::string& to) override;
    FileStatus remove(const std::string& path) override;
    FileStatus syncDirectory(const std::string& dir) override;
    FileStatus createDirectories(const std::string& dir) override;
};

} // namespace eng
