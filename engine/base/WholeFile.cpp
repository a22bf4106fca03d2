#include "base/WholeFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace eng {

namespace {

// Every byte to `fd`; 0 or the errno value of the first failure.
int writeAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n > 0) {
            data += n;
            left -= static_cast<std::size_t>(n);
        } else if (n == 0) {
            return ENOSPC; // a device that takes no more
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

// The name's own folder ("" for the current one), so the rename never crosses a file system.
std::string temporaryName(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

} // namespace

bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            error = std::strerror(EISDIR);
            return false;
        }
        // A device or a FIFO takes the bytes as a stream; renaming over it would replace the node.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            error = std::strerror(errno);
            return false;
        }
        int err = writeAll(fd, bytes);
        if (::close(fd) != 0 && !err) err = errno;
        if (err) error = std::strerror(err);
        return err == 0;
    }
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = temporaryName(path);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    int err = writeAll(fd, bytes);
    // The device or file system may report a deferred write error only here.
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
    if (!err) return true;
    error = std::strerror(err);
    ::unlink(temp.c_str());
    return false;
}

} // namespace eng
