#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace board {

// A name's rule is the game's own (app::boardNameProblem, Submission.h), so the client refuses what the
// server would.
/// `text` with &, <, >, " and ' written as entities.
std::string escapeHtml(std::string_view text);

/// "YYYY-MM-DD" of the UTC day holding `seconds`.
std::string dayOf(int64_t seconds);
/// The UTC midnight that starts the day "YYYY-MM-DD", or nothing when it is not such a date.
std::optional<int64_t> dayStart(std::string_view day);

/// The levels in the shop's order as digits grouped by tab: "111111 11111 11111 11111".
std::string levelsText(const std::array<int, 21>& levels);

} // namespace board
