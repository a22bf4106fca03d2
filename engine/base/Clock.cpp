#include "base/Clock.h"

#include <ctime>

namespace eng {

namespace {
// Main-thread only, like everything the game touches.
std::optional<int64_t> pinnedSeconds;
} // namespace

int64_t wallClockSeconds() {
    if (pinnedSeconds) return *pinnedSeconds;
    return static_cast<int64_t>(std::time(nullptr));
}

void setWallClockOverride(std::optional<int64_t> seconds) {
    pinnedSeconds = seconds;
}

} // namespace eng
