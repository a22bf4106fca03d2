#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace assetgen {

// Straight (non-premultiplied) RGBA pixels, row-major, top row first: what the files store.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    uint8_t alphaAt(int x, int y) const {
        return rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4 + 3];
    }
};

struct Rgb {
    double r = 0;
    double g = 0;
    double b = 0;
};

// The one palette every picture draws from, so the set reads as one style.
namespace pal {
inline constexpr Rgb olive{0.42, 0.47, 0.22};
inline constexpr Rgb oliveDark{0.27, 0.31, 0.13};
inline constexpr Rgb oliveLight{0.58, 0.64, 0.33};
inline constexpr Rgb skin{0.93, 0.76, 0.58};
inline constexpr Rgb skinDark{0.72, 0.53, 0.38};
inline constexpr Rgb zombie{0.45, 0.66, 0.30};
inline constexpr Rgb zombieDark{0.26, 0.42, 0.17};
inline constexpr Rgb zombieCloth{0.40, 0.33, 0.42};
inline constexpr Rgb gold{1.00, 0.78, 0.15};
inline constexpr Rgb goldDark{0.78, 0.50, 0.05};
inline constexpr Rgb orange{1.00, 0.55, 0.10};
inline constexpr Rgb red{0.86, 0.18, 0.14};
inline constexpr Rgb steel{0.55, 0.58, 0.62};
inline constexpr Rgb steelDark{0.25, 0.27, 0.30};
inline constexpr Rgb wood{0.66, 0.45, 0.24};
inline constexpr Rgb woodDark{0.45, 0.29, 0.14};
inline constexpr Rgb ground{0.55, 0.50, 0.38};
inline constexpr Rgb panel{0.16, 0.19, 0.14};
inline constexpr Rgb panelLight{0.30, 0.35, 0.24};
inline constexpr Rgb white{1, 1, 1};
inline constexpr Rgb black{0, 0, 0};
inline constexpr Rgb cyan{0.45, 0.85, 1.0};
} // namespace pal

// Texels per design unit of the canvases made from now on: the art set being drawn (1, 2 or 3). Drawing
// code works in design units whatever the scale; only the surface under it is denser.
void setDrawScale(int scale);
int drawScale();

// A Cairo ARGB32 surface with its context; the unit of every drawing. Its size and every coordinate drawn
// on it are design units; the surface holds drawScale() texels per unit.
class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    Canvas(Canvas&& other) noexcept;
    Canvas& operator=(Canvas&&) = delete;

    cairo_t* cr() const { return context; }
    cairo_surface_t* surface() const { return surf; }
    int width() const { return w; }
    int height() const { return h; }
    int scale() const { return s; }

    // Un-premultiplies Cairo's pixels into straight RGBA (width() x scale() texels wide).
    Pixels pixels() const;

private:
    int w = 0;
    int h = 0;
    int s = 1;
    cairo_surface_t* surf = nullptr;
    cairo_t* context = nullptr;
};

// Paints straight-alpha RGBA pixels with their top-left corner at (left, top), scaled by (sx, sy).
void paintPixels(cairo_t* cr, const Pixels& p, double left, double top, double sx, double sy);
void setColor(cairo_t* cr, Rgb c, double alpha = 1.0);
Rgb mix(Rgb a, Rgb b, double t);
Rgb shade(Rgb c, double factor);

// Fills the current path with a colour and strokes it with a darker outline: the set's cartoon look.
void fillStroke(cairo_t* cr, Rgb fill, double lineWidth, double alpha = 1.0);
void circle(cairo_t* cr, double x, double y, double r);
void ellipse(cairo_t* cr, double x, double y, double rx, double ry);
void roundRect(cairo_t* cr, double x, double y, double w, double h, double r);
void star(cairo_t* cr, double x, double y, double outer, double inner, int points, double rotation = 0);

enum class FontFace { Bold, Condensed };

// Draws text centred vertically on y, with x at anchorX of its width (0.5 centres it), with the DejaVu faces
// loaded from their files (not the system's font matching), optionally outlined, shrinking the size so the
// text fits maxWidth when given.
void drawText(cairo_t* cr, const std::string& text, double x, double y, double size, Rgb color,
              FontFace face = FontFace::Bold, double maxWidth = 0, double outline = 0,
              Rgb outlineColor = pal::black, double anchorX = 0.5);

// Loads the two faces once; false with a message when a font file is missing.
bool initFonts(const std::string& boldPath, const std::string& condensedPath);
void releaseFonts();

// Encodes pixels as PNG (fixed compression, no timestamps) or JPEG (fixed quality, alpha dropped over black).
std::vector<uint8_t> encodePng(const Pixels& p);
std::vector<uint8_t> encodeJpeg(const Pixels& p, int quality);

// A tiny deterministic generator (xorshift) so every build draws the same "random" details.
class Rng {
public:
    explicit Rng(uint32_t seed) : state(seed ? seed : 0x9e3779b9u) {}
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    double uniform() { return static_cast<double>(next() % 1000000u) / 1000000.0; }
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }

private:
    uint32_t state = 1;
};

} // namespace assetgen
