#include "assets/storage/SaveFolderLock.h"

#include "base/Log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace eng {
namespace {

// The one platform switch. A browser's save folder (IDBFS under Emscripten) has no file locks, and a
// page runs one game, so there the lock is granted without touching the folder. Everywhere else the
// lock is flock's, which the kernel drops with the last descriptor: a killed game never leaves the
// folder held.
constexpr bool platformHasFileLocks() {
#if defined(__EMSCRIPTEN__)
    return false;
#else
    return true;
#endif
}

enum class TryLock { Taken, Busy, Unsupported, Failed };

TryLock tryLockFile(int fd) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return TryLock::Taken;
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return TryLock::Busy;
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) return TryLock::Unsupported;
        return TryLock::Failed;
    }
}

} // namespace

SaveFolderLock::Result SaveFolderLock::acquire(const std::string& dir, const std::string& fileName,
                                               std::string& error) {
    release();
    if constexpr (!platformHasFileLocks()) return Result::Locked;
    const std::string folder = dir.empty() ? "." : dir;
    const std::string path = folder + (folder.back() == '/' ? "" : "/") + fileName;

    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        error = "cannot open the save folder " + folder + ": " + std::strerror(errno);
        return Result::Error;
    }
    // Created if missing, never truncated and never written; a link or a FIFO planted at the name is
    // refused (O_NOFOLLOW, O_NONBLOCK and the check below) rather than followed or waited on.
    int lockFd = ::openat(dirFd, fileName.c_str(),
                          O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    const int openErr = errno;
    ::close(dirFd);
    if (lockFd < 0) {
        if (openErr == ELOOP)
            error = "the lock file " + path + " is a link; remove it to use the save folder " + folder;
        else
            error = "the save folder " + folder + " is not writable: cannot create " + path + ": " +
                    std::strerror(openErr);
        return Result::Error;
    }
    struct stat st {};
    if (::fstat(lockFd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(lockFd);
        error =
            "the lock file " + path + " is not a regular file; remove it to use the save folder " + folder;
        return Result::Error;
    }
    switch (tryLockFile(lockFd)) {
    case TryLock::Taken:
        fd = lockFd;
        return Result::Locked;
    case TryLock::Busy:
        ::close(lockFd);
        error = "another game is using the save folder " + folder + " (it holds " + path + ")";
        return Result::Busy;
    case TryLock::Unsupported:
        // A file system without locks (some network mounts): play on rather than refuse to start.
        ::close(lockFd);
        log("SaveFolderLock: %s cannot be locked on this file system; a second game on the folder would "
            "not be stopped",
            path.c_str());
        return Result::Locked;
    case TryLock::Failed:
        break;
    }
    const int lockErr = errno;
    ::close(lockFd);
    error = "cannot lock " + path + ": " + std::strerror(lockErr);
    return Result::Error;
}

void SaveFolderLock::release() {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

} // namespace eng
