#pragma once

#include <cstddef>
#include <string>

namespace eng {

/// The file operations the key-value store needs, behind an interface so tests can inject faults
/// (a full disk, a failing rename) and count writes. The shipped store uses PosixStoreFileSystem.
class StoreFileSystem {
public:
    enum class ReadResult {
        Ok,
        Missing,
        Error,      // errno says why
        NotRegular, // a FIFO, a device, a folder, a socket, or a link to one: never read
        TooLarge,   // a regular file above kMaxFileBytes: never read whole
    };

    /// The largest store file read: far above any real save (a few kilobytes), far below what would
    /// strain memory. A larger file is treated as unreadable.
    static constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

    virtual ~StoreFileSystem() = default;

    /// Reads the whole file into `bytes`; Missing when it does not exist.
    virtual ReadResult readAll(const std::string& path, std::string& bytes) = 0;
    /// True when something (file, folder, link) exists at `path`.
    virtual bool exists(const std::string& path) = 0;
    /// Creates `path` as a new file for writing; returns a handle >= 0, or -1 on failure. Fails (EEXIST)
    /// when anything already has the name, a link included: nothing is followed or truncated.
    virtual int createNew(const std::string& path) = 0;
    /// Writes every byte (retrying short writes); false on failure.
    virtual bool writeAll(int handle, const char* data, std::size_t size) = 0;
    /// Flushes the file's data to the device (fsync).
    virtual bool syncFile(int handle) = 0;
    /// Closes the handle; false when the close reports a deferred write error.
    virtual bool closeFile(int handle) = 0;
    /// Renames `from` to `to`, replacing `to` atomically when it exists.
    virtual bool rename(const std::string& from, const std::string& to) = 0;
    /// Deletes a file; false when it could not be removed.
    virtual bool remove(const std::string& path) = 0;
    /// Flushes a folder's entries to the device so a finished rename survives a power cut.
    virtual bool syncDirectory(const std::string& dir) = 0;
    /// Creates a folder and any missing parents; true when it exists afterwards.
    virtual bool createDirectories(const std::string& dir) = 0;
};

/// The real file operations (POSIX open/write/fsync/rename).
class PosixStoreFileSystem : public StoreFileSystem {
public:
    /// The process-wide instance the store uses unless a test replaces it.
    static PosixStoreFileSystem* getInstance();

    ReadResult readAll(const std::string& path, std::string& bytes) override;
    bool exists(const std::string& path) override;
    int createNew(const std::string& path) override;
    bool writeAll(int handle, const char* data, std::size_t size) override;
    bool syncFile(int handle) override;
    bool closeFile(int handle) override;
    bool rename(const std::string& from, const std::string& to) override;
    bool remove(const std::string& path) override;
    bool syncDirectory(const std::string& dir) override;
    bool createDirectories(const std::string& dir) override;
};

} // namespace eng
