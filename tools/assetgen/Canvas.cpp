/*
 * Wraps Cairo, FreeType and the stb image writer into the layer the pictures are drawn with. A
 * Canvas takes the draw scale current when it is built; the shape helpers work on its context in
 * design units, pixels() reads the surface back as straight RGBA, and encodePng or encodeJpeg
 * turns that into file bytes. paintPixels goes the other way, from straight pixels to a context.
 * The font handles are shared: initFonts must succeed before drawText is used, and releaseFonts
 * comes after the last drawing.
 */
#include "Canvas.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace assetgen {

namespace {
thread_local int currentDrawScale = 1;
}

void setDrawScale(int scale) {
    currentDrawScale = scale < 1 ? 1 : scale;
}

int drawScale() {
    return currentDrawScale;
}

// Copies the scale into s, so a later setDrawScale leaves this canvas alone. At scale 2 a 96 x 96
// canvas gets a 192 x 192 surface, while width() still returns 96.
Canvas::Canvas(int width, int height) : w(width), h(height), s(currentDrawScale) {
    surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * s, height * s);
    context = cairo_create(surf);
    cairo_scale(context, s, s);
    cairo_set_antialias(context, CAIRO_ANTIALIAS_GOOD);
    cairo_set_line_join(context, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(context, CAIRO_LINE_CAP_ROUND);
}

Canvas::~Canvas() {
    // Both handles are null after a move, hence the checks.
    if (context) cairo_destroy(context);
    if (surf) cairo_surface_destroy(surf);
}

Canvas::Canvas(Canvas&& other) noexcept
    : w(other.w), h(other.h), s(other.s), surf(other.surf), context(other.context) {
    other.surf = nullptr;
    other.context = nullptr;
}

Pixels Canvas::pixels() const {
    cairo_surface_flush(surf);
    Pixels p;
    const int pw = w * s, ph = h * s;
    p.width = pw;
    p.height = ph;
    p.rgba.resize(static_cast<size_t>(pw) * static_cast<size_t>(ph) * 4);
    const unsigned char* data = cairo_image_surface_get_data(surf);
    // Cairo may pad its rows, so they are stepped by this byte count and not by pw * 4.
    const int stride = cairo_image_surface_get_stride(surf);
    for (int y = 0; y < ph; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < pw; ++x) {
            const uint32_t v = row[x];
            const uint32_t a = v >> 24;
            uint8_t* out =
                &p.rgba[(static_cast<size_t>(y) * static_cast<size_t>(pw) + static_cast<size_t>(x)) * 4];
            if (a == 0) {
                out[0] = out[1] = out[2] = out[3] = 0;
                continue;
            }
            // Divides by alpha, rounding to nearest: a stored 64 at alpha 128 gives (64 * 255 +
            // 64) / 128 = 128. Alpha 0 has to be handled before this.
            auto un = [a](uint32_t c) {
                return static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255 + a / 2) / a));
            };
            out[0] = un((v >> 16) & 0xff);
            out[1] = un((v >> 8) & 0xff);
            out[2] = un(v & 0xff);
            out[3] = static_cast<uint8_t>(a);
        }
    }
    return p;
}

// Premultiplies into a temporary surface with division that rounds down, so a trip through here
// and back through pixels() can lose a step: 101 at alpha 128 is stored as 50 and read back as
// 100.
void paintPixels(cairo_t* cr, const Pixels& p, double left, double top, double sx, double sy) {
    // Cairo keeps premultiplied ARGB in native words.
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.width, p.height);
    cairo_surface_flush(img);
    unsigned char* data = cairo_image_surface_get_data(img);
    const int stride = cairo_image_surface_get_stride(img);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* s =
                &p.rgba[(static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4];
            const uint32_t a = s[3];
            reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride)[x] =
                (a << 24) | ((s[0] * a / 255) << 16) | ((s[1] * a / 255) << 8) | (s[2] * a / 255);
        }
    cairo_surface_mark_dirty(img);
    cairo_save(cr);
    // Moved before scaling, so left and top are not multiplied by sx and sy.
    cairo_translate(cr, left, top);
    cairo_scale(cr, sx, sy);
    cairo_set_source_surface(cr, img, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(img);
}

void setColor(cairo_t* cr, Rgb c, double alpha) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb shade(Rgb c, double factor) {
    return {std::clamp(c.r * factor, 0.0, 1.0), std::clamp(c.g * factor, 0.0, 1.0),
            std::clamp(c.b * factor, 0.0, 1.0)};
}

// Uses up the current path in both branches. The outline is centred on the edge, so half its width
// lies over the fill.
void fillStroke(cairo_t* cr, Rgb fill, double lineWidth, double alpha) {
    setColor(cr, fill, alpha);
    if (lineWidth <= 0) {
        cairo_fill(cr);
        return;
    }
    cairo_fill_preserve(cr);
    setColor(cr, shade(fill, 0.45), alpha);
    cairo_set_line_width(cr, lineWidth);
    cairo_stroke(cr);
}

// The new sub-path stops Cairo from joining the arc to the previous point with a line, so several
// shapes can be gathered into one path.
void circle(cairo_t* cr, double x, double y, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_close_path(cr);
}

// Traces a unit circle under a stretched matrix, then restores the matrix so that a later stroke
// has an even width; the path itself survives cairo_restore. Neither radius may be 0, since Cairo
// rejects a matrix that cannot be inverted.
void ellipse(cairo_t* cr, double x, double y, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr);
    cairo_restore(cr);
}

void roundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Caps the radius at half the shorter side, or the corner arcs would overlap: a 24 x 8 box
    // asked for 6 gets 4.
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
}

void star(cairo_t* cr, double x, double y, double outer, double inner, int points, double rotation) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < points * 2; ++i) {
        const double r = (i % 2 == 0) ? outer : inner;
        // Tips and notches alternate, M_PI / points apart: 36 degrees for five points. The - M_PI
        // / 2 puts the first tip straight up at rotation 0.
        const double a = rotation - M_PI / 2 + M_PI * i / points;
        if (i == 0)
            cairo_move_to(cr, x + r * std::cos(a), y + r * std::sin(a));
        else
            cairo_line_to(cr, x + r * std::cos(a), y + r * std::sin(a));
    }
    cairo_close_path(cr);
}

namespace {
FT_Library ftLibrary = nullptr;
// Index 0 is bold and 1 condensed, as loaded by initFonts and chosen in drawText.
FT_Face ftFaces[2] = {nullptr, nullptr};
cairo_font_face_t* cairoFaces[2] = {nullptr, nullptr};
} // namespace

bool initFonts(const std::string& boldPath, const std::string& condensedPath) {
    if (FT_Init_FreeType(&ftLibrary) != 0) {
        std::fprintf(stderr, "assetgen: FreeType failed to start\n");
        return false;
    }
    const std::string paths[2] = {boldPath, condensedPath};
    for (int i = 0; i < 2; ++i) {
        if (FT_New_Face(ftLibrary, paths[i].c_str(), 0, &ftFaces[i]) != 0) {
            std::fprintf(stderr, "assetgen: cannot load font %s\n", paths[i].c_str());
            return false;
        }
        // The Cairo face borrows the FreeType face, which therefore has to outlive it.
        cairoFaces[i] = cairo_ft_font_face_create_for_ft_face(ftFaces[i], 0);
    }
    return true;
}

// Frees users before what they use: Cairo's faces, its caches, the FreeType faces, the library.
// Each handle is checked and nulled, so this also works after an initFonts that stopped halfway.
// Canvases must be gone by then, because the static reset expects no Cairo objects in use.
void releaseFonts() {
    for (int i = 0; i < 2; ++i) {
        if (cairoFaces[i]) cairo_font_face_destroy(cairoFaces[i]);
        cairoFaces[i] = nullptr;
    }
    // Cairo may keep the faces cached; resetting its static data lets FreeType close them safely.
    cairo_debug_reset_static_data();
    for (int i = 0; i < 2; ++i) {
        if (ftFaces[i]) FT_Done_Face(ftFaces[i]);
        ftFaces[i] = nullptr;
    }
    if (ftLibrary) FT_Done_FreeType(ftLibrary);
    ftLibrary = nullptr;
}

void drawText(cairo_t* cr, const std::string& text, double x, double y, double size, Rgb color, FontFace face,
              double maxWidth, double outline, Rgb outlineColor, double anchorX) {
    cairo_save(cr);
    cairo_set_font_face(cr, cairoFaces[face == FontFace::Bold ? 0 : 1]);
    cairo_font_options_t* options = cairo_font_options_create();
    // Outline hinting would depend on the FreeType build; unhinted glyph outlines are the same everywhere.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    // Shrinks in proportion: text 200 wide with maxWidth 150 goes from size 20 to 15. The outline
    // is not counted in the width.
    if (maxWidth > 0 && ext.width > maxWidth) {
        size *= maxWidth / ext.width;
        cairo_set_font_size(cr, size);
        cairo_text_extents(cr, text.c_str(), &ext);
    }
    // Places the ink, not the advance box. With x 100, width 40, bearing 2 and anchorX 0.5, the
    // pen starts at 78 and the ink covers 80 to 120.
    const double left = x - ext.width * anchorX - ext.x_bearing;
    const double base = y - ext.height / 2 - ext.y_bearing;
    cairo_move_to(cr, left, base);
    cairo_text_path(cr, text.c_str());
    if (outline > 0) {
        setColor(cr, outlineColor);
        // Stroked at double width because the fill painted afterwards covers the inner half.
        cairo_set_line_width(cr, outline * 2);
        cairo_stroke_preserve(cr);
    }
    setColor(cr, color);
    cairo_fill(cr);
    cairo_restore(cr);
}

namespace {
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}
} // namespace

std::vector<uint8_t> encodePng(const Pixels& p) {
    std::vector<uint8_t> out;
    stbi_write_png_compression_level = 8;
    stbi_write_png_to_func(appendBytes, &out, p.width, p.height, 4, p.rgba.data(), p.width * 4);
    return out;
}

std::vector<uint8_t> encodeJpeg(const Pixels& p, int quality) {
    std::vector<uint8_t> rgb(static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 3);
    // Scaling by alpha equals laying the pixel over black: 200 at alpha 128 becomes 100.
    for (size_t i = 0; i < static_cast<size_t>(p.width) * static_cast<size_t>(p.height); ++i) {
        const unsigned a = p.rgba[i * 4 + 3];
        for (size_t c = 0; c < 3; ++c)
            rgb[i * 3 + c] = static_cast<uint8_t>(p.rgba[i * 4 + c] * a / 255);
    }
    std::vector<uint8_t> out;
    stbi_write_jpg_to_func(appendBytes, &out, p.width, p.height, 3, rgb.data(), quality);
    return out;
}

} // namespace assetgen
