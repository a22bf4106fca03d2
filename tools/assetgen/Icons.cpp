#include "Art.h"
#include "Generators.h"

namespace assetgen {

// The program's icon in the sizes of the desktop's icon theme (and 192, a phone's home screen): the
// captain's helmeted head on an olive badge with a gold star, drawn once in a 128-unit box and scaled, so
// every size is a clean vector render.
void makeIcons(AssetSet& set) {
    for (int size : {16, 22, 24, 32, 48, 64, 128, 192, 256, 512}) {
        Canvas icon(size, size);
        cairo_t* cr = icon.cr();
        cairo_scale(cr, size / 128.0, size / 128.0);
        // The badge fills the box but for a margin the themes expect, with a bevel and a dark rim.
        roundRect(cr, 6, 6, 116, 116, 24);
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 6, 0, 122);
        cairo_pattern_add_color_stop_rgb(g, 0, pal::oliveLight.r, pal::oliveLight.g, pal::oliveLight.b);
        cairo_pattern_add_color_stop_rgb(g, 1, pal::oliveDark.r, pal::oliveDark.g, pal::oliveDark.b);
        cairo_set_source(cr, g);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(g);
        setColor(cr, pal::panel);
        cairo_set_line_width(cr, 5);
        cairo_stroke(cr);
        drawPortrait(cr, 0, 64, 70, 40);
        star(cr, 100, 28, 16, 7, 5);
        fillStroke(cr, pal::gold, 2.5);
        set.picture("icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                        "/apps/squadrun.png",
                    icon);
    }
    // The home screen's maskable icon: a phone crops it to its own shape (a circle, a squircle), so the
    // olive fills the whole square and the head and star stay inside the central circle of 80 % that
    // every crop keeps.
    const int size = 512;
    Canvas maskable(size, size);
    cairo_t* cr = maskable.cr();
    cairo_scale(cr, size / 128.0, size / 128.0);
    cairo_rectangle(cr, 0, 0, 128, 128);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, 128);
    cairo_pattern_add_color_stop_rgb(g, 0, pal::oliveLight.r, pal::oliveLight.g, pal::oliveLight.b);
    cairo_pattern_add_color_stop_rgb(g, 1, pal::oliveDark.r, pal::oliveDark.g, pal::oliveDark.b);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // The badge's drawing scaled about the centre into the safe circle (radius 51.2 of 64).
    cairo_translate(cr, 64, 64);
    cairo_scale(cr, 0.7, 0.7);
    cairo_translate(cr, -64, -64);
    drawPortrait(cr, 0, 64, 70, 40);
    star(cr, 100, 28, 16, 7, 5);
    fillStroke(cr, pal::gold, 2.5);
    set.picture("icons/maskable-512.png", maskable);
}

} // namespace assetgen
