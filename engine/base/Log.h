#pragma once

#include <functional>
#include <string>

namespace eng {

/// Writes one printf-formatted debug line to standard error (a newline is added).
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// A debug line: to standard error only when verbose (--verbose), to the observer always.
void debugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// Whether debug lines (and the drivers' own messages) go to standard error; off by default.
void setVerbose(bool verbose);
bool isVerbose();

/// Logs `message` only the first time this exact text is seen (missing assets and the like).
void logOnce(const std::string& message);
/// Forgets every text logOnce has seen, as in a new process (tests).
void resetLogOnce();

/// Tests can watch log lines; the line still goes to standard error. Pass nullptr to stop.
void setLogObserver(std::function<void(const std::string&)> observer);

} // namespace eng
