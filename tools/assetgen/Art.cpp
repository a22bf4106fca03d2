/*
 * Builds artwork as cairo vector paths and paints it in layers, so later shapes cover earlier ones
 * and the order of calls is part of each picture. Guns, emblems and shadows use small fixed
 * coordinates, mapped onto the caller's place by a translate and scale between cairo_save and
 * cairo_restore. Crates, drums, panels, buttons and portraits compute their points from the
 * caller's position and size. The cairo context is the shared state: functions that skip
 * cairo_save leave their last colour and line width behind. The jet outline paints nothing and
 * leaves its path to the caller.
 */
#include "Art.h"

#include <cmath>

namespace assetgen {

namespace {

// Gun parts in a 100 x 50 box, pointing right.
void pistol(cairo_t* cr, double dx, double dy, double s) {
    cairo_save(cr);
    // Translating before scaling keeps dx and dy in the units of the caller's box, so s changes
    // the size of the gun but not where its corner sits.
    cairo_translate(cr, dx, dy);
    cairo_scale(cr, s, s);
    roundRect(cr, 0, 0, 46, 11, 2);
    fillStroke(cr, pal::steelDark, 1.5);
    // The grip starts at y 9, inside the slide that ends at y 11, so the two parts join without a
    // gap. The light strip comes last to stay on top.
    cairo_move_to(cr, 4, 9);
    cairo_line_to(cr, 16, 9);
    cairo_line_to(cr, 13, 30);
    cairo_line_to(cr, 2, 30);
    cairo_close_path(cr);
    fillStroke(cr, pal::woodDark, 1.5);
    cairo_rectangle(cr, 6, 2, 36, 2.5);
    setColor(cr, pal::steel);
    cairo_fill(cr);
    cairo_restore(cr);
}

void uzi(cairo_t* cr, double dx, double dy, double s) {
    cairo_save(cr);
    // With dx 18 and s 1.2, the barrel tip at x 62 lands on 18 + 62 * 1.2 = 92.4, still inside the
    // 100 wide box. Check this sum when changing an offset or scale in drawGun.
    cairo_translate(cr, dx, dy);
    cairo_scale(cr, s, s);
    roundRect(cr, 0, 4, 52, 14, 3);
    fillStroke(cr, {0.2, 0.21, 0.23}, 1.5);
    // The barrel begins 2 units inside the body, which ends at x 52, and the magazine and grip
    // below overlap its lower edge by 1 in the same way.
    cairo_rectangle(cr, 50, 8, 12, 5);
    fillStroke(cr, pal::steelDark, 1.0);
    cairo_rectangle(cr, 22, 17, 8, 22);
    fillStroke(cr, {0.25, 0.26, 0.28}, 1.2);
    cairo_move_to(cr, 8, 17);
    cairo_line_to(cr, 16, 17);
    cairo_line_to(cr, 14, 32);
    cairo_line_to(cr, 6, 32);
    cairo_close_path(cr);
    fillStroke(cr, {0.2, 0.21, 0.23}, 1.2);
    cairo_rectangle(cr, 4, 7, 40, 2.5);
    setColor(cr, pal::steel);
    cairo_fill(cr);
    cairo_restore(cr);
}

// Sets no transform of its own, unlike pistol and uzi: the coordinates are those of the 100 x 50
// box, so it has to run inside the scale set by drawGun. The two flags are independent additions
// to one common body.
void longGun(cairo_t* cr, bool scope, bool pump) {
    // Stock, body, long barrel.
    cairo_move_to(cr, 0, 18);
    cairo_line_to(cr, 22, 16);
    cairo_line_to(cr, 24, 30);
    cairo_line_to(cr, 2, 34);
    cairo_close_path(cr);
    fillStroke(cr, pal::wood, 1.5);
    roundRect(cr, 20, 14, 36, 13, 2);
    fillStroke(cr, pal::steelDark, 1.5);
    cairo_rectangle(cr, 54, 16, 44, 5);
    fillStroke(cr, pal::steelDark, 1.2);
    cairo_move_to(cr, 30, 26);
    cairo_line_to(cr, 38, 26);
    cairo_line_to(cr, 34, 40);
    cairo_line_to(cr, 28, 40);
    cairo_close_path(cr);
    fillStroke(cr, pal::woodDark, 1.2);
    if (scope) {
        roundRect(cr, 28, 5, 26, 7, 3);
        fillStroke(cr, {0.15, 0.15, 0.17}, 1.2);
        cairo_rectangle(cr, 48, 27, 6, 12);
        fillStroke(cr, pal::steelDark, 1.0);
    }
    if (pump) {
        roundRect(cr, 60, 21, 22, 8, 3);
        fillStroke(cr, pal::wood, 1.2);
        cairo_rectangle(cr, 54, 22, 40, 4);
        fillStroke(cr, pal::steelDark, 1.0);
    }
}

} // namespace

void drawGun(cairo_t* cr, int kind, double x, double y, double w, double h) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    // The axes scale separately, so only a box twice as wide as high keeps the proportions; 200 x
    // 50 stretches the gun to double length. Strokes scale as well, since cairo measures line
    // width in user space. Both w and h must be non-zero, because cairo rejects a scale of 0 and
    // then ignores further drawing on the context.
    cairo_scale(cr, w / 100.0, h / 50.0);
    switch (kind) {
    case 1:
        pistol(cr, 30, 4, 1.0);
        pistol(cr, 42, 16, 1.0);
        break;
    case 2:
        uzi(cr, 18, 6, 1.2);
        break;
    case 3:
        uzi(cr, 6, 0, 1.0);
        uzi(cr, 30, 10, 1.0);
        break;
    case 4:
        longGun(cr, false, true);
        break;
    case 5:
        longGun(cr, true, false);
        break;
    // Takes 6 and also every value outside 1..5, so an unknown kind still draws something.
    default:
        // Minigun: a cluster of barrels on a drum with a carry handle.
        roundRect(cr, 4, 12, 34, 24, 5);
        fillStroke(cr, pal::steelDark, 1.5);
        // Barrels sit at y 14, 21 and 28, each 5 high with a gap of 2. The two bands that follow
        // span y 12 to 38 and must be painted after them to look wrapped around the cluster.
        for (int b = 0; b < 3; ++b) {
            cairo_rectangle(cr, 36, 14 + b * 7, 60, 5);
            fillStroke(cr, b == 1 ? pal::steel : Rgb{0.35, 0.37, 0.4}, 1.0);
        }
        cairo_rectangle(cr, 60, 12, 6, 26);
        fillStroke(cr, pal::steelDark, 1.0);
        cairo_rectangle(cr, 88, 12, 5, 26);
        fillStroke(cr, pal::steelDark, 1.0);
        cairo_move_to(cr, 12, 12);
        // With both control points at y 0 the curve peaks at y 3, a quarter of the way back
        // towards its ends at y 12. The stroke 3 wide therefore stays within the top of the box.
        cairo_curve_to(cr, 12, 0, 30, 0, 30, 12);
        setColor(cr, pal::black);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        roundRect(cr, 10, 34, 18, 12, 3);
        fillStroke(cr, pal::olive, 1.2);
        break;
    }
    cairo_restore(cr);
}

void drawEmblem(cairo_t* cr, int kind, double x, double y, double r) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    // Emblems are designed around (0, 0) with a nominal radius of 20, so r = 10 halves every
    // length, strokes included. As in drawGun, a zero size is not allowed.
    cairo_scale(cr, r / 20.0, r / 20.0);
    switch (kind) {
    case 1: // medical cross
        cairo_rectangle(cr, -6, -17, 12, 34);
        cairo_rectangle(cr, -17, -6, 34, 12);
        fillStroke(cr, pal::red, 2.0);
        break;
    case 2: // boot: speed
        cairo_move_to(cr, -10, -18);
        cairo_line_to(cr, 4, -18);
        cairo_line_to(cr, 4, 2);
        cairo_line_to(cr, 16, 6);
        cairo_curve_to(cr, 20, 8, 20, 16, 14, 16);
        cairo_line_to(cr, -10, 16);
        cairo_close_path(cr);
        fillStroke(cr, {0.55, 0.35, 0.18}, 2.0);
        // The three short lines at y -10, -2 and 6 gather in one path and are stroked together
        // after the loop. They end at x -13, clear of the boot's back edge at -10.
        for (int i = 0; i < 3; ++i) {
            cairo_move_to(cr, -19, -10 + i * 8);
            cairo_line_to(cr, -13, -10 + i * 8);
        }
        setColor(cr, pal::white);
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
        break;
    case 3: // shield: armour
        cairo_move_to(cr, 0, -19);
        // The left half repeats the right with x negated, in reverse order. Change a point on one
        // side and its partner must change too, or the shield turns lopsided.
        cairo_curve_to(cr, 8, -14, 14, -14, 17, -14);
        cairo_curve_to(cr, 17, 4, 10, 14, 0, 19);
        cairo_curve_to(cr, -10, 14, -17, 4, -17, -14);
        cairo_curve_to(cr, -14, -14, -8, -14, 0, -19);
        cairo_close_path(cr);
        fillStroke(cr, {0.3, 0.55, 0.9}, 2.0);
        cairo_move_to(cr, 0, -12);
        cairo_line_to(cr, 0, 12);
        setColor(cr, pal::white, 0.7);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        break;
    case 4: // bullets: fire rate
        for (int i = -1; i <= 1; ++i) {
            // Centres fall at -11, 0 and 11; with cartridges 8 wide that leaves 3 units between
            // neighbours.
            const double bx = i * 11.0;
            cairo_move_to(cr, bx - 4, 16);
            cairo_line_to(cr, bx - 4, -6);
            cairo_curve_to(cr, bx - 4, -14, bx + 4, -14, bx + 4, -6);
            cairo_line_to(cr, bx + 4, 16);
            cairo_close_path(cr);
            fillStroke(cr, pal::gold, 1.5);
            cairo_rectangle(cr, bx - 4, 10, 8, 6);
            fillStroke(cr, {0.75, 0.45, 0.2}, 1.0);
        }
        break;
    default: // rotor: helicopter support
        // Three swept blades in a motion ring, so it never reads as the medical cross.
        circle(cr, 0, 0, 18);
        setColor(cr, pal::steelDark, 0.25);
        cairo_fill(cr);
        for (int b = 0; b < 3; ++b) {
            // Each blade turns from the unrotated state, giving 0, 120 and 240 degrees. Without
            // the inner save and restore the turns would add up, and the third blade would reach
            // 360 degrees and cover the first.
            cairo_save(cr);
            cairo_rotate(cr, 2 * M_PI / 3 * b);
            cairo_move_to(cr, -3, -3);
            cairo_curve_to(cr, -6, -10, -4, -16, 2, -19);
            cairo_curve_to(cr, 5, -14, 4, -8, 3, -3);
            cairo_close_path(cr);
            fillStroke(cr, pal::steelDark, 1.5);
            cairo_restore(cr);
        }
        // The hub is painted last to hide the blade roots, which start 3 units from the centre.
        circle(cr, 0, 0, 5);
        fillStroke(cr, pal::steel, 1.5);
        break;
    }
    cairo_restore(cr);
}

void drawCrate(cairo_t* cr, double x, double y, double s, Rgb wood) {
    // The board width b and all strokes are fractions of s, so the crate looks alike at any size:
    // s = 100 gives b = 12.
    const double b = s * 0.12;
    roundRect(cr, x, y, s, s, s * 0.06);
    fillStroke(cr, wood, s * 0.04);
    // Planks.
    for (int i = 1; i < 4; ++i) {
        cairo_move_to(cr, x + b, y + s * i / 4.0);
        cairo_line_to(cr, x + s - b, y + s * i / 4.0);
    }
    setColor(cr, shade(wood, 0.7));
    cairo_set_line_width(cr, s * 0.02);
    cairo_stroke(cr);
    // Frame boards and a diagonal brace.
    cairo_rectangle(cr, x + b / 2, y + b / 2, s - b, s - b);
    // The rectangle runs along the middle of the boards, b / 2 inside the edge, so a stroke of
    // width b ends exactly on the crate's edge. The second, lighter stroke covers 0.6 of that
    // width and leaves a dark line on both sides: for b = 12 it is 7.2 wide, with 2.4 showing
    // either side.
    setColor(cr, shade(wood, 0.6));
    cairo_set_line_width(cr, b);
    cairo_stroke(cr);
    cairo_rectangle(cr, x + b / 2, y + b / 2, s - b, s - b);
    setColor(cr, shade(wood, 1.15));
    cairo_set_line_width(cr, b * 0.6);
    cairo_stroke(cr);
    for (double cx : {x + b / 2, x + s - b / 2})
        for (double cy : {y + b / 2, y + s - b / 2}) {
            circle(cr, cx, cy, b * 0.3);
            setColor(cr, pal::steelDark);
            cairo_fill(cr);
        }
}

void drawDrum(cairo_t* cr, double cx, double cy, double r) {
    circle(cr, cx, cy, r);
    fillStroke(cr, pal::red, r * 0.08);
    circle(cr, cx, cy, r * 0.8);
    setColor(cr, shade(pal::red, 0.7));
    // The stroke is centred on its path, so this inner ring covers 0.76 r to 0.84 r.
    cairo_set_line_width(cr, r * 0.08);
    cairo_stroke(cr);
    circle(cr, cx - r * 0.35, cy - r * 0.35, r * 0.16);
    fillStroke(cr, pal::steel, r * 0.04);
    // A hazard mark on the lid.
    cairo_move_to(cr, cx + r * 0.1, cy - r * 0.05);
    cairo_line_to(cr, cx + r * 0.5, cy - r * 0.05);
    cairo_line_to(cr, cx + r * 0.3, cy + r * 0.35);
    cairo_close_path(cr);
    fillStroke(cr, pal::gold, r * 0.04);
    circle(cr, cx + r * 0.2, cy - r * 0.5, r * 0.12);
    setColor(cr, pal::white, 0.4);
    cairo_fill(cr);
}

void jetOutlinePath(cairo_t* cr) {
    // Right and left mirror about x 80, so a point at x pairs with 160 - x, as 156 does with 4.
    // Cairo transforms points as they are added: the caller must set its translate and scale
    // before calling, and start with an empty path because none is begun here.
    cairo_move_to(cr, 80, 4);
    cairo_curve_to(cr, 88, 20, 90, 50, 90, 70);
    cairo_line_to(cr, 156, 110);
    cairo_line_to(cr, 156, 124);
    cairo_line_to(cr, 90, 112);
    cairo_line_to(cr, 88, 146);
    cairo_line_to(cr, 114, 166);
    cairo_line_to(cr, 114, 176);
    cairo_line_to(cr, 80, 168);
    cairo_line_to(cr, 46, 176);
    cairo_line_to(cr, 46, 166);
    cairo_line_to(cr, 72, 146);
    cairo_line_to(cr, 70, 112);
    cairo_line_to(cr, 4, 124);
    cairo_line_to(cr, 4, 110);
    cairo_line_to(cr, 70, 70);
    cairo_curve_to(cr, 70, 50, 72, 20, 80, 4);
    cairo_close_path(cr);
}

void drawShadow(cairo_t* cr, double cx, double cy, double rx, double ry, double alpha) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    // Circle and gradient share this scaled space, where the radius is 1, so the fade follows the
    // ellipse in both directions. Scaling has to come before cairo_set_source, which fixes the
    // pattern to the transform of that moment. Neither rx nor ry may be 0.
    cairo_scale(cr, rx, ry);
    cairo_pattern_t* g = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(g, 0, 0, 0, 0, alpha);
    // For alpha 0.5 the shadow is 0.5 at the centre, 0.4 at 0.6 of the radius and 0 at the rim, so
    // it has a dense core and no hard edge.
    cairo_pattern_add_color_stop_rgba(g, 0.6, 0, 0, 0, alpha * 0.8);
    cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0, 0);
    circle(cr, 0, 0, 1);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    // The context holds its own reference to the source pattern, so this releases only the local
    // one.
    cairo_pattern_destroy(g);
    cairo_restore(cr);
}

void drawPanel(cairo_t* cr, double x, double y, double w, double h, double radius, Rgb fill, Rgb frame) {
    roundRect(cr, x, y, w, h, radius);
    setColor(cr, frame);
    cairo_fill(cr);
    // The frame is 3.5 percent of the shorter side but at least 3: a 400 x 200 panel gets 7, a 60
    // x 40 one gets 3. The inner corner radius shrinks by the same amount to keep the band even
    // round the corners, and stops at 1.
    const double m = std::max(3.0, std::min(w, h) * 0.035);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + h);
    cairo_pattern_add_color_stop_rgb(g, 0, shade(fill, 1.25).r, shade(fill, 1.25).g, shade(fill, 1.25).b);
    cairo_pattern_add_color_stop_rgb(g, 1, shade(fill, 0.8).r, shade(fill, 0.8).g, shade(fill, 0.8).b);
    roundRect(cr, x + m, y + m, w - 2 * m, h - 2 * m, std::max(1.0, radius - m));
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // cairo_fill consumed the inner path, so it is built again for the highlight line.
    roundRect(cr, x + m, y + m, w - 2 * m, h - 2 * m, std::max(1.0, radius - m));
    setColor(cr, shade(frame, 1.5), 0.8);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

void drawButtonFace(cairo_t* cr, double x, double y, double w, double h, Rgb fill) {
    const double r = h * 0.3;
    // The dark slab reaches y + h while the face above it stops at y + h - 4, which leaves a 4
    // unit lip that gives the button its thickness.
    roundRect(cr, x, y + 3, w, h - 3, r);
    setColor(cr, shade(fill, 0.45));
    cairo_fill(cr);
    roundRect(cr, x, y, w, h - 4, r);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + h);
    cairo_pattern_add_color_stop_rgb(g, 0, shade(fill, 1.35).r, shade(fill, 1.35).g, shade(fill, 1.35).b);
    cairo_pattern_add_color_stop_rgb(g, 1, shade(fill, 0.85).r, shade(fill, 0.85).g, shade(fill, 0.85).b);
    cairo_set_source(cr, g);
    // Keeps the path so that the outline below strokes the same shape; a plain cairo_fill would
    // leave nothing to stroke.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    setColor(cr, shade(fill, 0.4));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // The gloss is inset 6 on both sides and covers 38 percent of the face height, so w must
    // exceed 12 and h must exceed 4.
    roundRect(cr, x + 6, y + 4, w - 12, (h - 4) * 0.38, r * 0.7);
    setColor(cr, pal::white, 0.22);
    cairo_fill(cr);
}

void drawPortrait(cairo_t* cr, int who, double cx, double cy, double r) {
    const Rgb shirts[6] = {pal::olive,         {0.25, 0.45, 0.80}, {0.80, 0.22, 0.20},
                           {0.92, 0.92, 0.88}, {1.00, 0.55, 0.12}, {0.55, 0.30, 0.70}};
    const Rgb hair[6] = {pal::oliveDark,     {0.35, 0.22, 0.10}, {0.10, 0.08, 0.06},
                         {0.85, 0.70, 0.30}, {0.45, 0.30, 0.12}, {0.90, 0.88, 0.82}};
    // Indexes both tables, so they need the same length and this bound must follow it. Any who
    // outside 0..5 becomes the helmeted figure at 0.
    const int k = (who < 0 || who > 5) ? 0 : who;
    cairo_save(cr);
    circle(cr, cx, cy, r);
    // Cuts everything up to cairo_restore to the disc; the shoulders reach down to cy + 1.5 r and
    // would spill out otherwise. Clipping consumes the path, hence the second circle for the
    // background.
    cairo_clip(cr);
    circle(cr, cx, cy, r);
    setColor(cr, mix(shirts[k], pal::white, 0.55));
    cairo_fill(cr);
    // Shoulders, face, then the helmet or hair.
    ellipse(cr, cx, cy + r * 0.95, r * 0.85, r * 0.55);
    fillStroke(cr, shirts[k], r * 0.06);
    ellipse(cr, cx, cy + r * 0.05, r * 0.42, r * 0.5);
    fillStroke(cr, pal::skin, r * 0.05);
    circle(cr, cx - r * 0.16, cy + r * 0.05, r * 0.06);
    circle(cr, cx + r * 0.16, cy + r * 0.05, r * 0.06);
    setColor(cr, pal::black);
    cairo_fill(cr);
    cairo_move_to(cr, cx - r * 0.14, cy + r * 0.28);
    cairo_line_to(cr, cx + r * 0.14, cy + r * 0.28);
    setColor(cr, pal::skinDark);
    cairo_set_line_width(cr, r * 0.05);
    cairo_stroke(cr);
    if (k == 0) {
        cairo_move_to(cr, cx - r * 0.55, cy - r * 0.05);
        cairo_curve_to(cr, cx - r * 0.55, cy - r * 0.75, cx + r * 0.55, cy - r * 0.75, cx + r * 0.55,
                       cy - r * 0.05);
        cairo_close_path(cr);
        fillStroke(cr, pal::oliveDark, r * 0.06);
        cairo_rectangle(cr, cx - r * 0.6, cy - r * 0.12, r * 1.2, r * 0.1);
        setColor(cr, pal::olive);
        cairo_fill(cr);
    } else {
        cairo_move_to(cr, cx - r * 0.45, cy - r * 0.05);
        cairo_curve_to(cr, cx - r * 0.5, cy - r * 0.65, cx + r * 0.5, cy - r * 0.65, cx + r * 0.45,
                       cy - r * 0.05);
        // The second curve returns to the start with a flatter arch, so the hair is a crescent
        // that leaves the face free.
        cairo_curve_to(cr, cx + r * 0.2, cy - r * 0.3, cx - r * 0.2, cy - r * 0.3, cx - r * 0.45,
                       cy - r * 0.05);
        fillStroke(cr, hair[k], r * 0.04);
    }
    cairo_restore(cr);
    // Drawn after the restore, outside the clip. A line of 0.08 r centred on 0.96 r covers 0.92 r
    // to r, so it hides the clipped edge and ends exactly at the requested radius.
    circle(cr, cx, cy, r - r * 0.04);
    setColor(cr, pal::white);
    cairo_set_line_width(cr, r * 0.08);
    cairo_stroke(cr);
}

} // namespace assetgen
