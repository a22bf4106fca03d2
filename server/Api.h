#pragma once

#include "Store.h"

#include <httplib.h>

#include <cstdint>
#include <string>

namespace board {

struct ApiConfig {
    size_t maxBody = 8u << 20;     // a recording of two hours of play is under 8 MB
    int submissionsPerMinute = 30; // per client address; 0: no limit
    int readsPerMinute = 1200;
    std::string dailyProfile = "all-1";
    std::optional<std::string> today;
};

/// Puts the board's routes on `server`.
void installRoutes(httplib::Server& server, Store& store, const ApiConfig& config);

} // namespace board
