/*
 * Formats printf-style lines and passes each to emit, which writes to standard error when asked
 * and then calls the observer if one is set. The message given to logOnce skips formatting, so
 * percent signs in it stay literal.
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
bool verboseLines = false;
void emit(const std::string& line, bool toStderr = true) {
    if (toStderr) std::fprintf(stderr, "%s\n", line.c_str());
    if (observer()) observer()(line);
}
std::string format(const char* format, va_list args) {
    va_list copy;
    // The measuring call uses up the list it is given, so it gets a copy and args stays valid for
    // the second call.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line;
    if (n > 0) {
        // For abc, n is 3 and the buffer has 4 bytes, the last for the terminator.
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, args);
        line.assign(buf.data(), static_cast<size_t>(n));
    }
    return line;
}
std::unordered_set<std::string>& seenOnce() {
    static std::unordered_set<std::string> seen;
    return seen;
}
} // namespace

void log(const char* text, ...) {
    va_list args;
    va_start(args, text);
    const std::string line = format(text, args);
    va_end(args);
    emit(line);
}

void debugLog(const char* text, ...) {
    va_list args;
    va_start(args, text);
    const std::string line = format(text, args);
    va_end(args);
    // Formatted even when not verbose, because the observer still gets the line.
    emit(line, verboseLines);
}

void setVerbose(bool verbose) {
    verboseLines = verbose;
}

bool isVerbose() {
    return verboseLines;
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
