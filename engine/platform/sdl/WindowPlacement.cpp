/*
 * Integer arithmetic on screen rectangles that sizes and centres a window or tests a given place,
 * counting the frame's borders around the client area both times.
 */
#include "platform/sdl/WindowPlacement.h"

#include <algorithm>

namespace eng {

ScreenRect fitWindow(const ScreenRect& usable, const WindowBorders& borders, int shapeW, int shapeH) {
    const int roomW = std::max(1, usable.w - borders.left - borders.right);
    const int roomH = std::max(1, usable.h - borders.top - borders.bottom);
    // Whole pixels of the shape, never past the room on either side.
    int h = roomH;
    // Tries full height first, in 64 bits so the product cannot overflow: 1010 high at 640:960
    // gives 673 wide. shapeH must not be zero.
    int w = static_cast<int>(static_cast<long long>(h) * shapeW / shapeH);
    if (w > roomW) {
        w = roomW;
        h = static_cast<int>(static_cast<long long>(w) * shapeH / shapeW);
    }
    // Division rounds down, so a thin shape can reach 0, as 1:200 does at height 100.
    w = std::max(1, w);
    h = std::max(1, h);
    const int frameW = w + borders.left + borders.right, frameH = h + borders.top + borders.bottom;
    return {usable.x + (usable.w - frameW) / 2 + borders.left,
            usable.y + (usable.h - frameH) / 2 + borders.top, w, h};
}

bool fitsOnADisplay(const ScreenRect& client, const WindowBorders& borders,
                    const std::vector<ScreenRect>& usables) {
    if (client.w <= 0 || client.h <= 0) return false;
    const int x0 = client.x - borders.left, y0 = client.y - borders.top;
    const int x1 = client.x + client.w + borders.right, y1 = client.y + client.h + borders.bottom;
    return std::any_of(usables.begin(), usables.end(), [&](const ScreenRect& u) {
        // Touching edges count as inside; one rectangle must hold the whole frame.
        return x0 >= u.x && y0 >= u.y && x1 <= u.x + u.w && y1 <= u.y + u.h;
    });
}

} // namespace eng
