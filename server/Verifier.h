#pragma once

#include "Sandbox.h"
#include "Store.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace board {

struct VerifierConfig {
    std::string game;   // the game program that replays
    std::string resDir; // its resources, when not beside it
    std::string tempRoot = "/tmp";
    Limits limits;
    int64_t maxTicks = 288000; // two hours of play
    std::array<int, 21> dailyLevels{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::string dailyProfile = "all-1";
    std::optional<std::string> today; // the server's day, "YYYY-MM-DD" (tests fix it)
};

std::string sha256Hex(const std::string& bytes);
/// The hash that identifies a run: SHA-256 of its recording without the comment lines that do not
/// change the play (only the device, clock, save and start lines of the header count), so the same run
/// with a comment added is still the same run.
std::string runHash(const std::string& recording);

/// Replays one submission and judges it against its board and its claimed report.
Verdict verify(const QueuedRun& run, const VerifierConfig& config, int64_t nowSeconds);

} // namespace board
