#pragma once

#include <cstdint>
#include <optional>

namespace eng {

/// The wall-clock time in whole seconds since the epoch, as the game reads it (random seeds): the real
/// clock, or the value a harness pinned with setWallClockOverride.
int64_t wallClockSeconds();

/// Pins the clock wallClockSeconds() reports (a repeatable run); nullopt returns to the real clock.
void setWallClockOverride(std::optional<int64_t> seconds);

} // namespace eng
