/*
 * Turns option text into numbers, or into a message that says why it was refused. Each check
 * parses into a local optional and writes its output after the last test has passed, so a refused
 * text leaves the caller's variable as it was. An empty string means success; a message ends with
 * the quoted, escaped input.
 */
#include "ValueChecks.h"

#include "CommandLine.h"
#include "FileText.h"

#include <charconv>
#include <optional>

namespace app {

std::optional<int64_t> parseWhole(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // from_chars accepts a leading minus for a signed type, so this scan is what refuses "-5";
    // "+5" and " 5" stop here too.
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits alone can still overflow: "9223372036854775808" is one past the 64-bit limit and
    // gives nullopt.
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool looksNegative(std::string_view text) {
    return text.size() > 1 && text[0] == '-' && text[1] >= '0' && text[1] <= '9';
}

std::string inQuotes(std::string_view text) {
    return "'" + visibleText(text) + "'";
}

std::string checkTicks(std::string_view text, int64_t& ticks) {
    if (looksNegative(text)) return "the number of ticks must not be negative, got " + inQuotes(text);
    auto value = parseWhole(text);
    if (!value) return "expected a whole number of ticks, got " + inQuotes(text);
    ticks = *value;
    return {};
}

std::string checkDevice(std::string_view text, int& width, int& height) {
    const size_t x = text.find('x');
    auto w = x == std::string_view::npos ? std::nullopt : parseWhole(text.substr(0, x));
    auto h = x == std::string_view::npos ? std::nullopt : parseWhole(text.substr(x + 1));
    // The split is at the first 'x': "640x" leaves an empty height and "1x2x3" a height of "2x3",
    // and parseWhole refuses both.
    if (!w || !h) return "expected WIDTHxHEIGHT in whole pixels (e.g. 640x960), got " + inQuotes(text);
    // The layout and the battle's edges assume a phone- or tablet-like surface: a sliver of a few pixels
    // across leaves projectiles on the field forever and lists without bound.
    if (*w < 1 || *h < 1 || *w > kMaxDeviceSide || *h > kMaxDeviceSide || *w * kMaxDeviceAspect < *h ||
        *h * kMaxDeviceAspect < *w)
        return "each side must be from 1 to " + std::to_string(kMaxDeviceSide) +
               " pixels and the shape (width over height) from 1:" + std::to_string(kMaxDeviceAspect) +
               " to " + std::to_string(kMaxDeviceAspect) + ":1, got " + inQuotes(text);
    width = static_cast<int>(*w);
    height = static_cast<int>(*h);
    return {};
}

std::string checkClock(std::string_view text, int64_t& seconds) {
    if (looksNegative(text)) return "the time must not be negative, got " + inQuotes(text);
    auto value = parseWhole(text);
    if (!value || *value > kMaxClockSeconds)
        return "expected whole seconds since the epoch, got " + inQuotes(text);
    seconds = *value;
    return {};
}

} // namespace app
