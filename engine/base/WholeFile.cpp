#include "base/WholeFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace eng {

bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    int err = 0;
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0 && !err) {
        const ssize_t n = ::write(fd, data, left);
        if (n > 0) {
            data += n;
            left -= static_cast<std::size_t>(n);
        } else if (n == 0) {
            err = ENOSPC; // a device that takes no more
        } else if (errno != EINTR) {
            err = errno;
        }
    }
    // The device or file system may report a deferred write error only here.
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (::close(fd) != 0 && !err) err = errno;
    if (!err) return true;
    error = std::strerror(err);
    // Only a file of our own making goes; a device such as /dev/full keeps its name.
    if (regular) ::unlink(path.c_str());
    return false;
}

} // namespace eng
