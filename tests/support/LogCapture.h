#pragma once

#include "base/Log.h"

#include <string>
#include <vector>

namespace support {

/// Collects the log lines written while it is alive, or until stop(); they still go to standard error.
class LogCapture {
public:
    LogCapture() {
        eng::setLogObserver([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() { stop(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    /// Stops collecting; the lines so far stay.
    void stop() {
        if (!capturing) return;
        eng::setLogObserver(nullptr);
        capturing = false;
    }
    /// How many lines contain `part`.
    int count(const std::string& part) const {
        int n = 0;
        for (const auto& line : lines)
            n += line.find(part) != std::string::npos;
        return n;
    }

    std::vector<std::string> lines;

private:
    bool capturing = true;
};

} // namespace support
