/*
 * Both logging calls end in emit, which writes to standard error before calling the observer; the
 * observer and the seen texts live in function-local statics, built on first use.
 */
#include "base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace eng {
namespace {
std::function<void(const std::string&)>& observer() {
    static std::function<void(const std::string&)> o;
    return o;
}
void emit(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    if (observer()) observer()(line);
}
std::unordered_set<std::string>& seenOnce() {
    static std::unordered_set<std::string> seen;
    return seen;
}
} // namespace

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring pass uses up the list it reads, so it gets a copy and args stays fresh for the
    // second.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line;
    if (n > 0) {
        // One extra byte for the terminating null: "abc" gives n = 3, buffer 4.
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, args);
        line.assign(buf.data(), static_cast<size_t>(n));
    }
    va_end(args);
    emit(line);
}

void logOnce(const std::string& message) {
    if (seenOnce().insert(message).second) emit(message);
}

void resetLogOnce() {
    seenOnce().clear();
}

void setLogObserver(std::function<void(const std::string&)> o) {
    observer() = std::move(o);
}

} // namespace eng
