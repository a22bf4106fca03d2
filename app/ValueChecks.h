#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace app {

/// A whole number written with digits only (no sign, no spaces); nullopt otherwise or beyond 64 bits.
std::optional<int64_t> parseWhole(std::string_view text);
/// A minus sign before a digit: a negative number, as opposed to a flag taken for a missing value.
bool looksNegative(std::string_view text);
/// The text in single quotes with its unprintable bytes escaped, as messages show what they were given.
std::string inQuotes(std::string_view text);

// The checks the values of --frames, --device and --clock pass, wherever they come from: the command
// line, or a recording's header (which is a command line written down). Each sets its value and returns
// "", or returns what is wrong with the text (quoted and escaped), for the caller to put its name before.

/// A number of ticks: a whole number, digits only.
std::string checkTicks(std::string_view text, int64_t& ticks);
/// WIDTHxHEIGHT in whole pixels, each side from 1 to kMaxDeviceSide, the shape within kMaxDeviceAspect.
std::string checkDevice(std::string_view text, int& width, int& height);
/// Whole seconds since the epoch, up to kMaxClockSeconds.
std::string checkClock(std::string_view text, int64_t& seconds);

} // namespace app
