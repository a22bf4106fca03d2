/*
 * Keeps one process-wide text about running out of file descriptors, set by the first such failure
 * until a reset, with one mutex around every access.
 */
#include "base/DescriptorShortage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace eng {

namespace {

// The preloader's worker opens pictures too.
std::mutex& guard() {
    static std::mutex m;
    return m;
}

std::string& first() {
    static std::string s;
    return s;
}

} // namespace

void noteOpenFailure(const std::string& path, int error) {
    if (error != EMFILE && error != ENFILE) return;
    std::lock_guard<std::mutex> lock(guard());
    if (first().empty()) first() = path + ": " + std::strerror(error);
}

void noteWhyUnopenable(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    // The lock is taken inside noteOpenFailure, so holding it here would deadlock; errno is still
    // the one open set.
    noteOpenFailure(path, errno);
}

std::string descriptorShortage() {
    std::lock_guard<std::mutex> lock(guard());
    return first();
}

void resetDescriptorShortage() {
    std::lock_guard<std::mutex> lock(guard());
    first().clear();
}

} // namespace eng
