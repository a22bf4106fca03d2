#include "assets/storage/StoreFileSystem.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#ifdef __EMSCRIPTEN__
// clang-format off
EM_JS(void, tellPageSaveWritten, (), {
    if (typeof Module["onSaveWritten"] === "function") Module["onSaveWritten"]();
});
// clang-format on
#endif

namespace eng {

PosixStoreFileSystem* PosixStoreFileSystem::getInstance() {
    static PosixStoreFileSystem instance;
    return &instance;
}

namespace {

// The status of a call that reported failure through errno just now.
FileStatus lastError() {
    return FileStatus::failed(errno);
}

FileStatus statusOf(bool done) {
    return done ? FileStatus{} : lastError();
}

} // namespace

// Whatever has the name is opened without waiting (a FIFO with no writer would block the open, a
// terminal could become ours) and looked at through the descriptor before a byte is read: only a
// regular file of a bounded size is read, so a FIFO cannot hang the game and a link to /dev/zero
// cannot fill its memory.
StoreFileSystem::ReadStatus PosixStoreFileSystem::readAll(const std::string& path, std::string& bytes) {
    bytes.clear();
    auto failed = [](int err) { return ReadStatus{ReadResult::Error, FileStatus::failed(err).error}; };
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? ReadStatus{ReadResult::Missing} : failed(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return failed(err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return {ReadResult::NotRegular};
    }
    if (static_cast<unsigned long long>(st.st_size) > kMaxFileBytes) {
        ::close(fd);
        return {ReadResult::TooLarge};
    }
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            return failed(err);
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
        if (bytes.size() > kMaxFileBytes) { // it grew while being read
            ::close(fd);
            bytes.clear();
            return {ReadResult::TooLarge};
        }
    }
    ::close(fd);
    return {ReadResult::Ok};
}

bool PosixStoreFileSystem::exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

StoreFileSystem::Created PosixStoreFileSystem::createNew(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    return fd >= 0 ? Created{fd, {}} : Created{-1, lastError()};
}

FileStatus PosixStoreFileSystem::writeAll(int handle, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(handle, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

FileStatus PosixStoreFileSystem::syncFile(int handle) {
    return statusOf(::fsync(handle) == 0);
}

FileStatus PosixStoreFileSystem::closeFile(int handle) {
    return statusOf(::close(handle) == 0);
}

FileStatus PosixStoreFileSystem::rename(const std::string& from, const std::string& to) {
    return statusOf(std::rename(from.c_str(), to.c_str()) == 0);
}

FileStatus PosixStoreFileSystem::remove(const std::string& path) {
    return statusOf(::unlink(path.c_str()) == 0);
}

FileStatus PosixStoreFileSystem::syncDirectory(const std::string& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return lastError();
    const FileStatus synced = statusOf(::fsync(fd) == 0);
    ::close(fd);
#ifdef __EMSCRIPTEN__
    // In a browser the files live in memory and reach the disk (IndexedDB) only when the page copies
    // them there. The page's hook does so after each finished write, in one IndexedDB transaction, so
    // a page closed at any moment keeps either the previous save or this one, whole. Node programs have
    // the host's real files and no hook.
    if (synced.ok()) tellPageSaveWritten();
#endif
    return synced;
}

FileStatus PosixStoreFileSystem::createDirectories(const std::string& dir) {
    std::error_code made, checked;
    std::filesystem::create_directories(dir, made);
    if (std::filesystem::is_directory(dir, checked)) return {};
    return FileStatus::failed(made ? made.value() : checked ? checked.value() : ENOTDIR);
}

} // namespace eng
