/*
 * Escapes text for HTML, converts between seconds and UTC dates, and packs upgrade levels into a
 * digit string. The two day functions are inverses, and parsing formats its own result again to
 * check it. Nothing here keeps state.
 */
#include "Rules.h"

#include <charconv>
#include <ctime>

namespace board {

std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Each input character is handled once, so an & written as part of an entity is not escaped
    // again.
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string dayOf(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

std::optional<int64_t> dayStart(std::string_view day) {
    if (day.size() != 10 || day[4] != '-' || day[7] != '-') return std::nullopt;
    auto number = [&](size_t at, size_t n) -> std::optional<int> {
        int v = 0;
        auto [end, ec] = std::from_chars(day.data() + at, day.data() + at + n, v);
        // The whole field must be consumed: from_chars stops at the first character that does not
        // fit, so "2a" is refused.
        if (ec != std::errc{} || end != day.data() + at + n) return std::nullopt;
        return v;
    };
    auto y = number(0, 4), m = number(5, 2), d = number(8, 2);
    if (!y || !m || !d || *y < 1970 || *m < 1 || *m > 12 || *d < 1 || *d > 31) return std::nullopt;
    std::tm tm{};
    tm.tm_year = *y - 1900;
    tm.tm_mon = *m - 1;
    tm.tm_mday = *d;
    const int64_t start = static_cast<int64_t>(timegm(&tm));
    // timegm carries 2023-02-31 over to 2023-03-03, whose text differs from the input.
    if (dayOf(start) != day) return std::nullopt; // 31 February and the like
    return start;
}

std::string levelsText(const std::array<int, 21>& levels) {
    std::string out;
    for (size_t i = 0; i < levels.size(); ++i) {
        // Breaks after 6, 5 and 5 digits leave a last group of 5. A level must be 0 to 9 to stay
        // one character.
        if (i == 6 || i == 11 || i == 16) out += ' ';
        out += static_cast<char>('0' + levels[i]);
    }
    return out;
}

} // namespace board
