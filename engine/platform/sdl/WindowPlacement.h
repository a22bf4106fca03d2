#pragma once

#include <vector>

namespace eng {

// A rectangle in whole screen pixels (origin top left), as the window system counts them.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool operator==(const ScreenRect&) const = default;
};

// The frame a window manager draws around a window: title bar and borders.
struct WindowBorders {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

// A window's place: its client area (without the frame) and whether it was maximised.
struct WindowGeometry {
    ScreenRect client;
    bool maximized = false;
};

/// The largest client area of `shapeW` : `shapeH` whose frame fits `usable`, centred in it.
ScreenRect fitWindow(const ScreenRect& usable, const WindowBorders& borders, int shapeW, int shapeH);
/// True when the client area with its frame lies wholly inside one of `usables`.
bool fitsOnADisplay(const ScreenRect& client, const WindowBorders& borders,
                    const std::vector<ScreenRect>& usables);

} // namespace eng
