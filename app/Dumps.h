#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>

namespace app {

/// The game's part of the state dump (`save`, later `battle`), called with the whole dump object.
void setStateDumpHook(std::function<void(nlohmann::json&)> hook);

/// The scene dump at harness tick `frame`: frame, directorFrames, visibleSize, root.
nlohmann::json sceneDump(int64_t frame);

/// The state dump at harness tick `frame`: frame, screen, visibleSize, save, audio, bridge and
/// whatever the hook adds.
nlohmann::json stateDump(int64_t frame);

/// The class name of the running screen's layer (during a transition the incoming one), or "" when
/// no screen runs.
std::string runningScreenName();

/// `json` as the dump files hold it: two-space indents, invalid UTF-8 replaced, a final newline.
std::string jsonText(const nlohmann::json& json);

/// Writes `json` to `path` (two-space indents, invalid UTF-8 replaced); on failure returns false with
/// a message naming the path in `error`.
bool writeJsonFile(const std::string& path, const nlohmann::json& json, std::string& error);

} // namespace app
