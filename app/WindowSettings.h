#pragma once

#include "platform/sdl/WindowPlacement.h"

#include <optional>
#include <string>

namespace app {

// The window's last size and place, kept per user in a small text file in the state folder (never in the
// save itself, which a phone may share): "key=value" lines x, y, width, height, maximized. Earlier
// versions kept it beside the save; the first start moves it.
inline constexpr const char* kWindowSettingsFile = "window.ini";

/// The settings in `text`; nullopt when a field is missing or holds a value no window could have.
std::optional<eng::WindowGeometry> parseWindowSettings(const std::string& text);
std::string formatWindowSettings(const eng::WindowGeometry& geometry);

/// Reads `dir`/window.ini; nullopt when it is missing, unreadable, not a plain file or not sound.
std::optional<eng::WindowGeometry> loadWindowSettings(const std::string& dir);
/// Replaces `dir`/window.ini atomically: a new temporary file beside it (never following or reusing
/// anything already there), synced, renamed over it, the folder synced. False when a step failed; the
/// old file is then untouched.
bool saveWindowSettings(const std::string& dir, const eng::WindowGeometry& geometry);

/// Moves `from`/window.ini to `to` (made when missing), unless `to` holds one already, and removes the old
/// file; a damaged old file is removed without a copy. True when an old file was there and is gone.
bool moveWindowSettings(const std::string& from, const std::string& to);

} // namespace app
