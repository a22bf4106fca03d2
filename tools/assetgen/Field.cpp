/*
 * Draws the battlefield's background tile, crates, drum, pickups, shots, shadows and flashes.
 * makeField paints each still picture on a Canvas of its own and hands it to set.picture; the
 * breaking crate and drum go through drawFrames into set.atlas. Motifs used more than once, such
 * as crates, drums and emblems, come from shared drawing functions. The background must join
 * itself top to bottom, so drawBackground passes its scattered details through wrapped and gives
 * the road and ruts whole numbers of waves per tile.
 */
#include "Art.h"
#include "Generators.h"

#include <cmath>

namespace assetgen {

namespace {

// The road, ruts and verges below are placed with plain numbers that suit this width, so a change
// here means changing them too. Nothing wraps sideways.
constexpr int bgW = 640;
// Two tiles stacked must cover the tallest screen (1494 high at 9:21) even in the frame before the lower
// tile jumps, when the upper one has dropped 10 below the bottom edge: the height is at least 1494 + 10.
constexpr int bgH = 1520;

// Every detail is drawn at y and at y +/- the tile height, so what leaves the bottom edge comes back in
// at the top and two tiles stacked show no seam.
template <typename F> void wrapped(cairo_t* cr, F draw) {
    // A stone at y = 1515 with a half-height of 6 is cut by the bottom edge; its copy at dy =
    // -1520 is centred on -5 and shows the missing strip at the top. Since draw runs three times,
    // it must not take random numbers itself, or the copies would differ and the seam would show.
    for (double dy : {-static_cast<double>(bgH), 0.0, static_cast<double>(bgH)}) {
        cairo_save(cr);
        cairo_translate(cr, 0, dy);
        draw(cr);
        cairo_restore(cr);
    }
}

// All scattered details share one generator with a fixed seed. Changing a loop count, or taking
// one more number anywhere, therefore moves everything drawn from it afterwards. Later layers
// cover earlier ones, so the order of the loops matters as well.
void drawBackground(cairo_t* cr) {
    setColor(cr, pal::ground);
    cairo_paint(cr);
    Rng rng(1234);
    // Mottled earth.
    for (int i = 0; i < 220; ++i) {
        const double x = rng.range(0, bgW), y = rng.range(0, bgH), r = rng.range(20, 70);
        const double v = rng.range(0.85, 1.12);
        wrapped(cr, [&](cairo_t* c) {
            ellipse(c, x, y, r, r * 0.7);
            setColor(c, shade(pal::ground, v), 0.35);
            cairo_fill(c);
        });
    }
    // A worn dirt road down the middle; its edges wave with a period that divides the tile height.
    cairo_move_to(cr, 0, 0);
    // Walks down the left edge. The height is a multiple of 8, so the loop ends exactly on bgH,
    // and with 3 and 7 whole waves x is the same there as at 0. A fractional count would break the
    // road at the seam.
    for (int y = 0; y <= bgH; y += 8) {
        const double x = 150 + 18 * std::sin(2 * M_PI * y / bgH * 3) + 8 * std::sin(2 * M_PI * y / bgH * 7);
        if (y == 0)
            cairo_move_to(cr, x, 0);
        else
            cairo_line_to(cr, x, y);
    }
    // Comes back up along the right edge, so both edges form one closed outline. The + 1 shifts
    // the wave but does not disturb its period.
    for (int y = bgH; y >= 0; y -= 8) {
        const double x =
            490 + 18 * std::sin(2 * M_PI * y / bgH * 2 + 1) + 8 * std::sin(2 * M_PI * y / bgH * 5);
        cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    setColor(cr, {0.66, 0.58, 0.43});
    cairo_fill(cr);
    // Wheel ruts.
    for (double base : {255.0, 385.0}) {
        // Each rut is an open line that is stroked, not filled; four whole waves bring it back to
        // base at both ends.
        for (int y = 0; y <= bgH; y += 8) {
            const double x = base + 6 * std::sin(2 * M_PI * y / bgH * 4);
            if (y == 0)
                cairo_move_to(cr, x, 0);
            else
                cairo_line_to(cr, x, y);
        }
        setColor(cr, {0.55, 0.48, 0.35}, 0.7);
        cairo_set_line_width(cr, 14);
        cairo_stroke(cr);
    }
    // Grass clumps on the verges, stones and cracks everywhere.
    for (int i = 0; i < 160; ++i) {
        const bool left = rng.next() % 2 == 0;
        // The road's edges swing up to 26 to either side of 150 and 490, so some clumps stand on
        // the road's border and soften it.
        const double x = left ? rng.range(0, 140) : rng.range(500, bgW);
        const double y = rng.range(0, bgH);
        const double s = rng.range(6, 16);
        wrapped(cr, [&](cairo_t* c) {
            for (int b = 0; b < 5; ++b) {
                // Five blades fan out from one root, 0.35 apart, with the middle one (b = 2)
                // straight up.
                const double a = -M_PI / 2 + (b - 2) * 0.35;
                cairo_move_to(c, x, y);
                cairo_line_to(c, x + s * std::cos(a), y + s * std::sin(a));
            }
            setColor(c, {0.35, 0.48, 0.2});
            cairo_set_line_width(c, 2.5);
            cairo_stroke(c);
        });
    }
    for (int i = 0; i < 90; ++i) {
        const double x = rng.range(0, bgW), y = rng.range(0, bgH), r = rng.range(3, 9);
        wrapped(cr, [&](cairo_t* c) {
            ellipse(c, x, y, r, r * 0.75);
            fillStroke(c, {0.62, 0.6, 0.55}, 1.2);
        });
    }
    for (int i = 0; i < 30; ++i) {
        // The crack's points are worked out before wrapped is called, so its three copies match.
        // It runs downward by up to 80 and may pass the bottom edge.
        double x = rng.range(0, bgW), y = rng.range(0, bgH);
        std::vector<std::pair<double, double>> pts{{x, y}};
        for (int k = 0; k < 5; ++k) {
            x += rng.range(-14, 14);
            y += rng.range(6, 16);
            pts.emplace_back(x, y);
        }
        wrapped(cr, [&](cairo_t* c) {
            cairo_move_to(c, pts[0].first, pts[0].second);
            for (const auto& p : pts)
                cairo_line_to(c, p.first, p.second);
            setColor(c, {0.38, 0.33, 0.25}, 0.7);
            cairo_set_line_width(c, 1.5);
            cairo_stroke(c);
        });
    }
}

// One gradient along the length serves both shapes: clear at the tail, tracer colour at 0.7,
// nearly white at the tip. All measures derive from w and h, so the shot fills whatever canvas it
// gets.
void drawBullet(cairo_t* cr, int kind, int w, int h) {
    // Pointing right; a glowing tracer tail behind a metal tip.
    const double cy = h / 2.0;
    const Rgb tracer = kind == 4 ? Rgb{1, 0.6, 0.2} : kind == 6 ? Rgb{1, 0.4, 0.3} : Rgb{1, 0.85, 0.3};
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, 0);
    cairo_pattern_add_color_stop_rgba(g, 0, tracer.r, tracer.g, tracer.b, 0);
    cairo_pattern_add_color_stop_rgba(g, 0.7, tracer.r, tracer.g, tracer.b, 0.9);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 0.9, 1);
    if (kind == 4) {
        // Shotgun pellet: a round slug with a short streak.
        ellipse(cr, w * 0.45, cy, w * 0.45, h * 0.3);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        // Sized to end at the canvas edge: at 14 x 10 the centre is at 10, the radius 3.5 and half
        // the outline 0.5, which makes 14.
        circle(cr, w - h * 0.4, cy, h * 0.35);
        fillStroke(cr, {1, 0.9, 0.6}, 1.0);
    } else {
        ellipse(cr, w * 0.42, cy, w * 0.42, h * 0.32);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_move_to(cr, w * 0.55, cy - h * 0.28);
        cairo_line_to(cr, w - h * 0.4, cy - h * 0.28);
        // The half circle rounds the nose and joins the top side to the bottom one. At 18 x 8 its
        // tip is at 14.8 + 2.24 = 17.04, which leaves room for the outline.
        cairo_arc(cr, w - h * 0.4, cy, h * 0.28, -M_PI / 2, M_PI / 2);
        cairo_line_to(cr, w * 0.55, cy + h * 0.28);
        cairo_close_path(cr);
        fillStroke(cr, kind == 5 ? Rgb{0.9, 0.75, 0.4} : Rgb{1, 0.8, 0.35}, 0.8);
    }
    cairo_pattern_destroy(g);
}

} // namespace

void makeField(AssetSet& set) {
    {
        Canvas bg(bgW, bgH);
        drawBackground(bg.cr());
        set.picture("bg_1.jpg", bg);
    }
    {
        Canvas box(72, 72);
        drawCrate(box.cr(), 2, 2, 68, pal::wood);
        set.picture("box_1.png", box);
    }
    {
        Canvas drum(50, 50);
        drawDrum(drum.cr(), 25, 25, 23);
        set.picture("oildrum_1.png", drum);
    }
    // The crate breaks apart: its boards spread out and fade.
    set.atlas("box_broken.plist", "box_broken.png", 2, {{"box_broken_", 4}},
              drawFrames(4, 72, 72,
                         [](cairo_t* cr, int i) {
                             const double t = i / 3.0;
                             // Seeded in each frame, with two numbers taken per board, so a board
                             // keeps its direction and spin rate. Just t changes: the distance
                             // goes from 6 to 28 and the alpha from 1 to 0.4.
                             Rng rng(40);
                             for (int p = 0; p < 8; ++p) {
                                 const double a = 2 * M_PI * p / 8 + rng.range(-0.3, 0.3);
                                 const double d = 6 + 22 * t;
                                 cairo_save(cr);
                                 cairo_translate(cr, 36 + d * std::cos(a), 36 + d * std::sin(a));
                                 cairo_rotate(cr, a + t * rng.range(-2, 2));
                                 roundRect(cr, -12, -4, 24, 8, 2);
                                 fillStroke(cr, pal::wood, 1.5, 1 - 0.6 * t);
                                 cairo_restore(cr);
                             }
                         }),
              true);
    set.atlas("oildrum_broken.plist", "oildrum_broken.png", 3, {{"oildrum_broken_", 3}},
              drawFrames(3, 50, 50,
                         [](cairo_t* cr, int i) {
                             const double t = i / 2.0;
                             // A spreading oil slick under the torn drum.
                             ellipse(cr, 25, 27, 12 + 10 * t, 10 + 8 * t);
                             setColor(cr, {0.08, 0.07, 0.06}, 0.8);
                             cairo_fill(cr);
                             cairo_save(cr);
                             cairo_translate(cr, 25, 25);
                             // Scaling about the drum's centre crushes it in place, down to 0.7 by
                             // 0.55 at t = 1.
                             cairo_scale(cr, 1 - 0.3 * t, 1 - 0.45 * t);
                             drawDrum(cr, 0, 0, 22);
                             cairo_restore(cr);
                             for (int k = 0; k < 5; ++k) {
                                 const double a = k * 1.3;
                                 // A new start for each strip keeps them separate, though one
                                 // stroke draws all five.
                                 cairo_move_to(cr, 25 + 8 * std::cos(a), 25 + 8 * std::sin(a));
                                 cairo_line_to(cr, 25 + (14 + 9 * t) * std::cos(a),
                                               25 + (14 + 9 * t) * std::sin(a));
                             }
                             setColor(cr, pal::steelDark, 0.9);
                             cairo_set_line_width(cr, 3);
                             cairo_stroke(cr);
                         }),
              false);
    const Rgb crateWood[5] = {
        {0.85, 0.85, 0.80}, {0.75, 0.55, 0.30}, {0.55, 0.62, 0.75}, {0.70, 0.62, 0.35}, {0.55, 0.62, 0.40}};
    // The same k picks the wood colour, the emblem and the file name, and again the flash colour
    // in tool_effect_k below, so the tables must stay in the same order.
    for (int k = 1; k <= 5; ++k) {
        Canvas crate(64, 64);
        drawCrate(crate.cr(), 2, 2, 60, crateWood[k - 1]);
        circle(crate.cr(), 32, 32, 19);
        setColor(crate.cr(), pal::white, 0.85);
        cairo_fill(crate.cr());
        drawEmblem(crate.cr(), k, 32, 32, 16);
        set.picture("box_tool_" + std::to_string(k) + ".png", crate);
    }
    for (int k = 1; k <= 6; ++k) {
        // Weapon pickups: the gun on a warm glowing token, the same size as the tool ring it sits in.
        Canvas tool(80, 80);
        cairo_t* cr = tool.cr();
        cairo_pattern_t* g = cairo_pattern_create_radial(40, 40, 4, 40, 40, 38);
        cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.95, 0.6, 1);
        cairo_pattern_add_color_stop_rgba(g, 0.75, 1, 0.7, 0.2, 0.95);
        cairo_pattern_add_color_stop_rgba(g, 1, 0.9, 0.5, 0.1, 0.0);
        // The circle's radius equals the gradient's outer radius, where alpha is 0, so the glow
        // ends without a rim.
        circle(cr, 40, 40, 38);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        drawGun(cr, k, 8, 22, 64, 34);
        set.picture("tool_" + std::to_string(k) + ".png", tool);
    }
    // Width and height for each kind, in design units. The fourth is short and tall because
    // drawBullet draws a round pellet for kind 4.
    const int bulletSize[6][2] = {{18, 8}, {18, 8}, {18, 8}, {14, 10}, {28, 8}, {22, 8}};
    for (int k = 1; k <= 6; ++k) {
        Canvas b(bulletSize[k - 1][0], bulletSize[k - 1][1]);
        drawBullet(b.cr(), k, b.width(), b.height());
        set.picture("bullet_" + std::to_string(k) + ".png", b);
    }
    {
        // Muzzle flash pointing right, the way every shot picture points: the battle turns it by -90 degrees
        // so that it points up the screen. Its base (the muzzle) is at the left.
        Canvas fire(48, 32);
        cairo_t* cr = fire.cr();
        // The quarter turn cancels the star's upward start, so its first tip points right, along
        // the flame.
        star(cr, 18, 16, 15, 6, 7, M_PI / 2);
        setColor(cr, {1, 0.6, 0.15}, 0.85);
        cairo_fill(cr);
        cairo_move_to(cr, 47, 16);
        // The two curves mirror each other about y = 16, from the tip at 47 to the base at 8 and
        // back. The layers go from orange to nearly white.
        cairo_curve_to(cr, 30, 24, 14, 24, 8, 16);
        cairo_curve_to(cr, 14, 8, 30, 8, 47, 16);
        setColor(cr, {1, 0.85, 0.3});
        cairo_fill(cr);
        ellipse(cr, 20, 16, 9, 5);
        setColor(cr, {1, 1, 0.85});
        cairo_fill(cr);
        set.picture("fire_1.png", fire);
    }
    {
        Canvas shadow(40, 16);
        drawShadow(shadow.cr(), 20, 8, 19, 7.5, 0.45);
        set.picture("shadow.png", shadow);
    }
    {
        // The jet's shadow crossing the field, nose up.
        Canvas plane(160, 180);
        cairo_t* cr = plane.cr();
        // This only lays down the path; the colour and the fill are applied here, which gives a
        // flat silhouette.
        jetOutlinePath(cr);
        setColor(cr, pal::black, 0.4);
        cairo_fill(cr);
        set.picture("plane_shadow.png", plane);
    }
    {
        Canvas bombShadow(60, 30);
        drawShadow(bombShadow.cr(), 30, 15, 29, 14, 0.55);
        set.picture("plan1_boom_shadow.png", bombShadow);
    }
    // Full-screen flashes when a crate is collected: a burst in the crate's colour with its emblem.
    const Rgb flash[5] = {
        {1.0, 0.3, 0.3}, {0.3, 1.0, 0.5}, {0.35, 0.6, 1.0}, {1.0, 0.8, 0.2}, {0.8, 0.9, 0.4}};
    for (int k = 1; k <= 5; ++k) {
        Canvas fx(320, 320);
        cairo_t* cr = fx.cr();
        cairo_pattern_t* g = cairo_pattern_create_radial(160, 160, 10, 160, 160, 158);
        cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0.9);
        cairo_pattern_add_color_stop_rgba(g, 0.4, flash[k - 1].r, flash[k - 1].g, flash[k - 1].b, 0.6);
        cairo_pattern_add_color_stop_rgba(g, 1, flash[k - 1].r, flash[k - 1].g, flash[k - 1].b, 0);
        circle(cr, 160, 160, 158);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        // Twelve rays 30 degrees apart, each turned from the same untouched matrix thanks to save
        // and restore. They run from 70 to 150 from the centre, clear of the disc of 56 and inside
        // the glow of 158.
        for (int r = 0; r < 12; ++r) {
            cairo_save(cr);
            cairo_translate(cr, 160, 160);
            cairo_rotate(cr, M_PI / 6 * r);
            cairo_move_to(cr, -6, -70);
            cairo_line_to(cr, 0, -150);
            cairo_line_to(cr, 6, -70);
            cairo_close_path(cr);
            setColor(cr, pal::white, 0.5);
            cairo_fill(cr);
            cairo_restore(cr);
        }
        circle(cr, 160, 160, 56);
        setColor(cr, pal::white, 0.9);
        cairo_fill(cr);
        // Drawn last, since the white disc would otherwise hide it.
        drawEmblem(cr, k, 160, 160, 44);
        set.picture("tool_effect_" + std::to_string(k) + ".png", fx);
    }
}

} // namespace assetgen
