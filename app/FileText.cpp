#include "FileText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace app {

bool readFileText(const std::string& path, std::size_t limit, std::string& text, std::string& error) {
    // O_NONBLOCK: opening a FIFO with no writer would otherwise wait for one forever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "is a folder" : "is not a regular file (a FIFO, a device or a socket)";
        ::close(fd);
        return false;
    }
    auto tooLarge = [&] {
        error = "is larger than " + std::to_string(limit) + " bytes, the most it may hold";
        ::close(fd);
        return false;
    };
    if (static_cast<std::size_t>(st.st_size) > limit) return tooLarge();
    // Read to the end whatever the size said (a file may grow while it is read), never past the limit.
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (bytes.size() + static_cast<std::size_t>(n) > limit) return tooLarge();
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    text = std::move(bytes);
    return true;
}

std::string_view withoutByteOrderMark(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text;
}

} // namespace app
