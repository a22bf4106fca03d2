#include "Icons.h"

#include "Art.h"
#include "Canvas.h"

#include <cairo.h>

#include <cstdio>
#include <filesystem>

namespace assetgen {
namespace {

// The captain's portrait on the game's panel green with a gold rim. `maskable` fills the square and
// keeps the picture within the 80 % circle a launcher may cut out; otherwise a rounded tile.
bool writeIcon(const std::string& path, int size, bool maskable) {
    Canvas canvas(size, size);
    cairo_t* cr = canvas.cr();
    const double s = size;
    if (maskable) {
        cairo_rectangle(cr, 0, 0, s, s);
    } else {
        roundRect(cr, s * 0.02, s * 0.02, s * 0.96, s * 0.96, s * 0.18);
    }
    setColor(cr, pal::panel);
    cairo_fill(cr);
    const double radius = s * (maskable ? 0.30 : 0.38);
    circle(cr, s / 2, s / 2, radius * 1.08);
    setColor(cr, pal::gold);
    cairo_fill(cr);
    drawPortrait(cr, 0, s / 2, s / 2, radius);
    cairo_surface_flush(canvas.surface());
    if (cairo_surface_write_to_png(canvas.surface(), path.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

bool writeIcons(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return writeIcon(dir + "/icon-192.png", 192, false) && writeIcon(dir + "/icon-512.png", 512, false) &&
           writeIcon(dir + "/icon-maskable-512.png", 512, true);
}

} // namespace assetgen
