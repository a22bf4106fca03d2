/*
 * Draws the small pictures of the in-game display as vectors: buttons, timer covers, counter
 * icons, the progress strip, portraits, the life bar and the squad diagrams. Each picture gets a
 * canvas of its own, is painted back to front and is then handed to the set under its file name.
 * No block reads another's canvas, so their order is free, but some pictures share measurements
 * and must be resized together. Two helpers hold the shared drawing: a shaded round badge, and the
 * formation diagram built on it.
 */
#include "Art.h"
#include "Generators.h"

#include <cmath>

namespace assetgen {

namespace {

// One value `c` serves as both x and y, so the badge suits square canvases only. The shadow sits 2
// lower and needs c + 2 + r to stay inside: with c = 48 and r = 44 it ends at 94 of 96.
void roundBadge(cairo_t* cr, double c, double r, Rgb fill) {
    circle(cr, c, c + 2, r);
    setColor(cr, pal::black, 0.35);
    cairo_fill(cr);
    // The small inner circle is shifted up and left, which puts the highlight there and the darker
    // shade at the opposite edge.
    cairo_pattern_t* g = cairo_pattern_create_radial(c - r * 0.3, c - r * 0.3, r * 0.1, c, c, r);
    cairo_pattern_add_color_stop_rgb(g, 0, shade(fill, 1.4).r, shade(fill, 1.4).g, shade(fill, 1.4).b);
    cairo_pattern_add_color_stop_rgb(g, 1, shade(fill, 0.8).r, shade(fill, 0.8).g, shade(fill, 0.8).b);
    circle(cr, c, c, r);
    cairo_set_source(cr, g);
    // The path is kept because the rim below strokes the same circle.
    cairo_fill_preserve(cr);
    // The context holds its own reference to the pattern, so only ours is dropped here.
    cairo_pattern_destroy(g);
    setColor(cr, pal::white, 0.9);
    // The floor of 2 matters only below r = 25; a radius of 28 gives 2.24.
    cairo_set_line_width(cr, std::max(2.0, r * 0.08));
    cairo_stroke(cr);
}

// A squad-formation diagram: the captain (gold) and his followers (olive) as dots.
void drawFormation(cairo_t* cr, int formation) {
    roundBadge(cr, 48, 44, pal::panelLight);
    std::vector<std::pair<double, double>> dots;
    if (formation == 1) // wedge behind the captain
        dots = {{48, 26}, {36, 40}, {60, 40}, {24, 54}, {72, 54}, {30, 68}, {66, 68}};
    else if (formation == 2) // two files behind
        dots = {{48, 22}, {38, 38}, {58, 38}, {38, 52}, {58, 52}, {38, 66}, {58, 66}};
    else // two files ahead
        dots = {{48, 72}, {38, 56}, {58, 56}, {38, 42}, {58, 42}, {38, 28}, {58, 28}};
    // The first dot is the captain in every layout, so that entry must stay first; it alone is
    // larger and gold.
    for (size_t i = 0; i < dots.size(); ++i) {
        circle(cr, dots[i].first, dots[i].second, i == 0 ? 7 : 5.5);
        fillStroke(cr, i == 0 ? pal::gold : pal::oliveLight, 1.5);
    }
    // An arrow shows the way the squad runs.
    cairo_move_to(cr, 84, 30);
    // The shaft stops at 30, inside the head (26 to 36), so its blunt end doesn't pass the tip.
    cairo_line_to(cr, 84, 66);
    setColor(cr, pal::white, 0.8);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    cairo_move_to(cr, 78, 36);
    cairo_line_to(cr, 84, 26);
    cairo_line_to(cr, 90, 36);
    cairo_close_path(cr);
    cairo_fill(cr);
}

} // namespace

void makeHud(AssetSet& set) {
    {
        Canvas b(64, 64);
        roundBadge(b.cr(), 32, 28, pal::panelLight);
        // The bars span 21 to 29 and 35 to 43, so the 6-wide gap is centred on 32.
        roundRect(b.cr(), 21, 18, 8, 28, 2);
        roundRect(b.cr(), 35, 18, 8, 28, 2);
        setColor(b.cr(), pal::white);
        cairo_fill(b.cr());
        set.picture("btn_pasue.png", b);
    }
    {
        // The air-strike button: a jet over a bomb burst.
        Canvas b(120, 120);
        cairo_t* cr = b.cr();
        roundBadge(cr, 60, 56, {0.75, 0.25, 0.12});
        star(cr, 60, 66, 30, 16, 10);
        setColor(cr, pal::gold);
        cairo_fill(cr);
        cairo_save(cr);
        // These apply to the path in reverse: the jet's point (80, 90) moves to the origin,
        // shrinks to 0.32 and lands at (60, 50).
        cairo_translate(cr, 60, 50);
        cairo_scale(cr, 0.32, 0.32);
        cairo_translate(cr, -80, -90);
        jetOutlinePath(cr);
        fillStroke(cr, pal::steel, 6);
        cairo_restore(cr);
        set.picture("btn_special_1.png", b);
    }
    {
        // Cover for the charging air strike: a dark disc the radial timer shrinks away.
        Canvas f(120, 120);
        // Same centre as the button's badge; 57 covers its face (radius 56) and part of the rim.
        circle(f.cr(), 60, 60, 57);
        setColor(f.cr(), pal::black, 0.6);
        cairo_fill(f.cr());
        set.picture("btn_special_front.png", f);
    }
    {
        // The pickup's time ring: a bright band that the radial timer eats away.
        Canvas f(80, 80);
        cairo_t* cr = f.cr();
        // An 8-wide stroke at radius 35 covers 31 to 39, and the dark edge below is centred on
        // that outer limit.
        cairo_arc(cr, 40, 40, 35, 0, 2 * M_PI);
        setColor(cr, pal::gold, 0.95);
        cairo_set_line_width(cr, 8);
        cairo_stroke(cr);
        cairo_arc(cr, 40, 40, 39, 0, 2 * M_PI);
        setColor(cr, pal::goldDark);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        set.picture("tool_timer_front.png", f);
    }
    {
        Canvas c(24, 24);
        circle(c.cr(), 12, 12, 10.5);
        fillStroke(c.cr(), pal::gold, 1.5);
        star(c.cr(), 12, 12, 5, 2.2, 5);
        setColor(c.cr(), pal::goldDark);
        cairo_fill(c.cr());
        set.picture("coin_icon.png", c);
    }
    {
        Canvas s(24, 24);
        star(s.cr(), 12, 13, 11, 4.8, 5);
        fillStroke(s.cr(), {1.0, 0.86, 0.2}, 1.4);
        set.picture("star_icon.png", s);
    }
    {
        // The run's progress strip: a track with distance ticks, start at the bottom.
        Canvas b(20, 600);
        cairo_t* cr = b.cr();
        roundRect(cr, 3, 1, 14, 598, 7);
        setColor(cr, pal::black, 0.45);
        cairo_fill_preserve(cr);
        setColor(cr, pal::white, 0.7);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        // The gradient runs upwards from y = 600, so green marks the start and red the far end.
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 600, 0, 0);
        cairo_pattern_add_color_stop_rgba(g, 0, 0.4, 0.9, 0.3, 0.8);
        cairo_pattern_add_color_stop_rgba(g, 1, 0.95, 0.3, 0.2, 0.8);
        roundRect(cr, 7, 5, 6, 590, 3);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        // Ticks fall at 50 to 550, leaving out both ends, and gather in one path for a single
        // stroke.
        for (int y = 50; y < 600; y += 50) {
            cairo_move_to(cr, 3, y);
            cairo_line_to(cr, 17, y);
        }
        setColor(cr, pal::white, 0.8);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        set.picture("right_banner.png", b);
    }
    {
        Canvas h(32, 32);
        drawPortrait(h.cr(), 0, 16, 16, 15);
        set.picture("head_icon_right.png", h);
    }
    {
        Canvas card(140, 110);
        drawPanel(card.cr(), 2, 2, 136, 106, 14, pal::panelLight, {0.1, 0.12, 0.08});
        set.picture("role_icon_bg.png", card);
    }
    {
        Canvas p(56, 56);
        drawPortrait(p.cr(), 0, 28, 28, 27);
        set.picture("role_icon_1.png", p);
    }
    // Portrait 0 is the captain's, so the survivors' numbers start at 1 and match their file
    // names.
    for (int k = 1; k <= 5; ++k) {
        Canvas p(56, 56);
        drawPortrait(p.cr(), k, 28, 28, 27);
        set.picture("survivor_icon_" + std::to_string(k) + ".png", p);
    }
    {
        Canvas bar(120, 14);
        // The half-unit inset keeps the 1-wide outline whole: it reaches exactly 0 and 120.
        roundRect(bar.cr(), 0.5, 0.5, 119, 13, 4);
        setColor(bar.cr(), {0.08, 0.05, 0.05}, 0.85);
        cairo_fill_preserve(bar.cr());
        setColor(bar.cr(), pal::white, 0.8);
        cairo_set_line_width(bar.cr(), 1);
        cairo_stroke(bar.cr());
        set.picture("role_life_bg.png", bar);
    }
    {
        // One life segment; the game stretches it to the bar's width over the maximum life.
        Canvas seg(14, 10);
        // The clear unit on each side leaves a gap between segments set side by side.
        cairo_rectangle(seg.cr(), 1, 1, 12, 8);
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, 10);
        cairo_pattern_add_color_stop_rgb(g, 0, 0.55, 1.0, 0.45);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.15, 0.6, 0.15);
        cairo_set_source(seg.cr(), g);
        cairo_fill(seg.cr());
        cairo_pattern_destroy(g);
        set.picture("role_life_icon.png", seg);
    }
    // The number picks the layout as well as the file name; 3 takes the fallback branch, two files
    // ahead.
    for (int k = 1; k <= 3; ++k) {
        Canvas s(96, 96);
        drawFormation(s.cr(), k);
        set.picture("squad_" + std::to_string(k) + ".png", s);
    }
}

} // namespace assetgen
