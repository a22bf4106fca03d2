/*
 * Draws the animated characters and the helicopter as vector shapes and hands the finished frames
 * to an asset set. makeActors chooses looks and clip lengths; each clip runs through drawFrames,
 * which calls a drawing function once per frame index on a new canvas. The index becomes a phase,
 * a reach or a fall progress, and the pose follows from that number alone, so no state passes from
 * frame to frame. Shapes are painted back to front, which makes the order of the drawing calls
 * part of the picture.
 */
#include "Generators.h"

#include <cmath>

namespace assetgen {

// Calls draw with indices 0 to n - 1, each on its own w x h canvas, so the transforms and paint of
// one frame cannot leak into the next. The result is in index order.
std::vector<Pixels> drawFrames(int n, int w, int h, const std::function<void(cairo_t*, int)>& draw) {
    std::vector<Pixels> out;
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        Canvas c(w, h);
        draw(c.cr(), i);
        out.push_back(c.pixels());
    }
    return out;
}

namespace {

// The squad and the survivors seen from above, running up the screen.
struct Outfit {
    // The outfits below are filled by position, so a field added or moved here must be matched in
    // captain and in every survivors row.
    Rgb shirt = pal::olive;
    Rgb pants = pal::oliveDark;
    Rgb head = pal::oliveDark; // helmet or hair
    bool helmet = true;
    Rgb trim = pal::oliveLight; // vest, stripe or bag that tells the survivors apart
    int mark = 0;               // 0 none, 1 backpack, 2 stripe, 3 cap brim, 4 scarf
};

constexpr int personW = 40;
constexpr int personH = 64;

// Strokes the same line twice: 7.5 wide in a shade of the colour, then 5.5 wide in the colour
// itself, which leaves a rim of 1 on each side. The path is built again because cairo_stroke
// consumes it. The shoe goes last, over the end of the leg.
void drawLeg(cairo_t* cr, double hipX, double hipY, double footY, Rgb pants) {
    cairo_move_to(cr, hipX, hipY);
    cairo_line_to(cr, hipX, footY);
    setColor(cr, shade(pants, 0.5));
    cairo_set_line_width(cr, 7.5);
    cairo_stroke(cr);
    cairo_move_to(cr, hipX, hipY);
    cairo_line_to(cr, hipX, footY);
    setColor(cr, pants);
    cairo_set_line_width(cr, 5.5);
    cairo_stroke(cr);
    ellipse(cr, hipX, footY, 3.6, 4.4);
    fillStroke(cr, {0.18, 0.15, 0.12}, 1.0);
}

// phase is the step cycle in radians; gun false shows empty hands (waiting survivors wave instead).
void drawPerson(cairo_t* cr, const Outfit& o, double phase, bool gun, bool waving, double wave = 0) {
    const double cx = personW / 2.0, cy = 36;
    // The feet move in opposite directions around y = 49. With sin(phase) = 1 the left foot is at
    // 49 - 8 = 41, ahead since the person runs up the screen, and the right one at 57. The bob is
    // largest when the feet are level.
    const double stride = 8 * std::sin(phase);
    const double bob = 0.8 * std::fabs(std::cos(phase));
    drawLeg(cr, cx - 5.5, cy + 2, cy + 13 - stride, o.pants);
    drawLeg(cr, cx + 5.5, cy + 2, cy + 13 + stride, o.pants);

    // Painted before the translate and rotate below, so the pack stays still while the shoulders
    // bob and sway, and the torso covers its upper edge.
    if (o.mark == 1) { // backpack sits behind the shoulders
        roundRect(cr, cx - 8, cy + 1, 16, 11, 3);
        fillStroke(cr, o.trim, 1.2);
    }
    // Shoulders sway against the legs.
    cairo_save(cr);
    // From here to the restore the origin is the middle of the shoulders and negative y points up
    // the screen, so arms, rifle and head all move with the torso.
    cairo_translate(cr, cx, cy - bob);
    cairo_rotate(cr, -0.08 * std::sin(phase));
    ellipse(cr, 0, 0, 13.5, 8);
    fillStroke(cr, o.shirt, 1.6);
    if (o.mark == 2) {
        cairo_rectangle(cr, -13, -1.5, 26, 3);
        setColor(cr, o.trim);
        cairo_fill(cr);
    }
    if (o.mark == 4) {
        ellipse(cr, 0, -3, 8, 4);
        fillStroke(cr, o.trim, 1.0);
    }
    // A gun wins over waving: with both set, only the rifle pose is drawn.
    if (gun) {
        // Both hands forward on a rifle pointing up the screen.
        cairo_move_to(cr, -10, -2);
        cairo_line_to(cr, -2, -14);
        cairo_move_to(cr, 10, -2);
        cairo_line_to(cr, 3, -18);
        setColor(cr, o.shirt);
        cairo_set_line_width(cr, 5);
        cairo_stroke(cr);
        roundRect(cr, 0, -30, 4, 22, 1.5);
        fillStroke(cr, pal::steelDark, 1.0);
        circle(cr, -2, -14, 2.6);
        circle(cr, 3, -18, 2.6);
        fillStroke(cr, pal::skin, 0.8);
    } else if (waving) {
        // The hands move against each other. For wave = 1.0, up is about 5, which puts the left
        // hand near y = -14 and the right one near y = -24.
        const double up = 6 * std::sin(wave);
        cairo_move_to(cr, -11, -2);
        cairo_line_to(cr, -15 - up * 0.3, -18 + up);
        cairo_move_to(cr, 11, -2);
        cairo_line_to(cr, 15 + up * 0.3, -18 - up);
        setColor(cr, o.shirt);
        cairo_set_line_width(cr, 5);
        cairo_stroke(cr);
        circle(cr, -15 - up * 0.3, -19 + up, 2.8);
        circle(cr, 15 + up * 0.3, -19 - up, 2.8);
        fillStroke(cr, pal::skin, 0.8);
    } else {
        // Running arms swing opposite to the legs.
        cairo_move_to(cr, -11, -1);
        // With sin(phase) = 1 the left foot is forward, and this hand is back at y = -2 while the
        // right one is forward at y = -10.
        cairo_line_to(cr, -12, 4 * std::sin(phase) - 6);
        cairo_move_to(cr, 11, -1);
        cairo_line_to(cr, 12, -4 * std::sin(phase) - 6);
        setColor(cr, o.shirt);
        cairo_set_line_width(cr, 5);
        cairo_stroke(cr);
        circle(cr, -12, 4 * std::sin(phase) - 7, 2.6);
        circle(cr, 12, -4 * std::sin(phase) - 7, 2.6);
        fillStroke(cr, pal::skin, 0.8);
    }
    // Head: helmet, or hair with a face edge showing towards the top.
    if (!o.helmet) {
        // The skin circle is larger than the hair and sits 2 higher, so it shows mostly as a rim
        // at the top once the hair is painted over it.
        circle(cr, 0, -2, 6.6);
        fillStroke(cr, pal::skin, 1.0);
    }
    circle(cr, 0, o.helmet ? -1 : 0, o.helmet ? 7.5 : 6);
    fillStroke(cr, o.head, 1.2);
    if (o.mark == 3) {
        ellipse(cr, 0, -6.5, 5.5, 3);
        fillStroke(cr, o.trim, 1.0);
    }
    circle(cr, -2.2, -3.2, 2.2);
    setColor(cr, pal::white, 0.35);
    cairo_fill(cr);
    cairo_restore(cr);
}

const Outfit captain{pal::olive, pal::oliveDark, pal::oliveDark, true, pal::oliveLight, 1};
const Outfit survivors[5] = {
    {{0.25, 0.45, 0.80}, {0.20, 0.22, 0.35}, {0.35, 0.22, 0.10}, false, {0.85, 0.85, 0.90}, 2}, // blue shirt
    {{0.80, 0.22, 0.20}, {0.25, 0.25, 0.28}, {0.10, 0.08, 0.06}, false, {0.95, 0.85, 0.30}, 4}, // red, scarf
    {{0.92, 0.92, 0.88}, {0.30, 0.36, 0.55}, {0.85, 0.70, 0.30}, false, {0.20, 0.45, 0.85}, 3}, // white, cap
    {{1.00, 0.55, 0.12}, {0.28, 0.26, 0.22}, {0.45, 0.30, 0.12}, false, {0.95, 0.95, 0.30}, 2}, // orange vest
    {{0.55, 0.30, 0.70}, {0.20, 0.18, 0.22}, {0.90, 0.88, 0.82}, false, {0.35, 0.20, 0.45}, 1}, // purple,
                                                                                                // pack
};

// Zombies seen from above, shambling down the screen towards the squad.
struct ZombieLook {
    Rgb skin = pal::zombie;
    Rgb cloth = pal::zombieCloth;
    double bulk = 1.0; // shoulder width factor
};

constexpr int zombieW = 48;
constexpr int zombieH = 64;

// reach: 0 arms hanging forward, 1 right arm thrown far forward (the throw).
void drawZombie(cairo_t* cr, const ZombieLook& z, double phase, double reach, double lean = 0) {
    const double cx = zombieW / 2.0, cy = 28;
    const double stride = 6 * std::sin(phase);
    // Legs trail behind (up the screen) since the zombie faces down.
    drawLeg(cr, cx - 5.5, cy, cy - 12 + stride, shade(z.cloth, 0.7));
    drawLeg(cr, cx + 5.5, cy, cy - 12 - stride, shade(z.cloth, 0.7));
    cairo_save(cr);
    cairo_translate(cr, cx, cy + lean);
    cairo_rotate(cr, 0.1 * std::sin(phase));
    // Half the shoulder width; arms and shirt are laid out from it, while head and legs keep their
    // size. A bulk of 1.45 gives 18.85 instead of 13.
    const double sx = 13 * z.bulk;
    // Arms reach forward, swaying out of step.
    const double leftY = 20 + 3 * std::sin(phase + 1.0);
    // Each unit of reach moves the right hand 10 down the screen and 2 outwards. Negative values
    // draw it back: at -1 the hand hangs near y = 10 instead of 20.
    const double rightY = 20 + 3 * std::sin(phase + 2.5) + reach * 10;
    const double rightX = sx - 3 + reach * 2;
    cairo_move_to(cr, -sx + 3, 0);
    cairo_line_to(cr, -sx + 2, leftY);
    cairo_move_to(cr, sx - 3, 0);
    cairo_line_to(cr, rightX, rightY);
    setColor(cr, shade(z.skin, 0.55));
    cairo_set_line_width(cr, 6.5);
    cairo_stroke(cr);
    cairo_move_to(cr, -sx + 3, 0);
    cairo_line_to(cr, -sx + 2, leftY);
    cairo_move_to(cr, sx - 3, 0);
    cairo_line_to(cr, rightX, rightY);
    setColor(cr, z.skin);
    cairo_set_line_width(cr, 4.5);
    cairo_stroke(cr);
    circle(cr, -sx + 2, leftY + 1, 3);
    circle(cr, rightX, rightY + 1, 3);
    fillStroke(cr, z.skin, 0.8);
    // Torn shirt.
    cairo_move_to(cr, -sx, -2);
    cairo_curve_to(cr, -sx, -10, sx, -10, sx, -2);
    cairo_line_to(cr, sx * 0.7, 6);
    cairo_line_to(cr, sx * 0.35, 3);
    cairo_line_to(cr, 0, 7);
    cairo_line_to(cr, -sx * 0.4, 3);
    cairo_line_to(cr, -sx * 0.75, 6);
    cairo_close_path(cr);
    fillStroke(cr, z.cloth, 1.5);
    // Head bowed forward with red eyes.
    circle(cr, 0, 4, 7.5);
    fillStroke(cr, z.skin, 1.2);
    circle(cr, -2.8, 8, 1.6);
    circle(cr, 2.8, 8, 1.6);
    setColor(cr, {0.95, 0.15, 0.1});
    cairo_fill(cr);
    circle(cr, 2.5, 1.5, 2);
    setColor(cr, shade(z.skin, 0.7));
    cairo_fill(cr);
    cairo_restore(cr);
}

void drawGlob(cairo_t* cr, double x, double y, double r, Rgb c) {
    circle(cr, x, y, r);
    fillStroke(cr, c, 1.0);
    circle(cr, x - r * 0.3, y - r * 0.3, r * 0.35);
    setColor(cr, pal::white, 0.5);
    cairo_fill(cr);
}

// The phase covers 4 pi over n frames, two full sine periods, and frame n would equal frame 0.
// With n = 32 a period takes 16 frames.
std::vector<Pixels> zombieMove(const ZombieLook& z, int n) {
    // Two steps per clip whatever its length, so every kind's cycle loops cleanly.
    return drawFrames(n, zombieW, zombieH,
                      [&](cairo_t* cr, int i) { drawZombie(cr, z, 4 * M_PI * i / n, 0); });
}

std::vector<Pixels> zombieAttack(const ZombieLook& z, int n) {
    // Frames 1-2 wind up, frame 3 throws (the game launches the projectile on it), then recovery.
    return drawFrames(n, zombieW, zombieH, [&](cairo_t* cr, int i) {
        // The arm goes -0.6, -1.0, 1.2, then falls by 0.24 a frame: 0.96 at i = 3 and 0 from i = 7
        // on. Longer clips spend their remaining frames with the arm at rest, moved only by the
        // slow phase. Since i counts from 0, the throw is i == 2.
        double reach = 0;
        if (i == 0)
            reach = -0.6;
        else if (i == 1)
            reach = -1.0;
        else if (i == 2)
            reach = 1.2;
        else
            reach = 1.2 * std::max(0.0, 1.0 - (i - 2) / 5.0);
        drawZombie(cr, z, 0.3 * i, reach, i == 2 ? 3 : 0);
        // The x follows the shoulder width, so the glob stays by the right hand for every bulk. At
        // y = 57 with radius 4.5 it ends at 61.5, inside the 64-high frame.
        if (i == 2) drawGlob(cr, zombieW / 2.0 + 13 * z.bulk, 62 - 5, 4.5, {0.55, 0.85, 0.2});
        if (i == 1) drawGlob(cr, zombieW / 2.0 + 13 * z.bulk - 2, 38, 3.5, {0.55, 0.85, 0.2});
    });
}

std::vector<Pixels> zombieFall(const ZombieLook& z, int n) {
    return drawFrames(n, zombieW, zombieH, [&](cairo_t* cr, int i) {
        // Progress from 0 on the first frame to 1 on the last. A single-frame clip shows the
        // finished fall, which also avoids dividing by zero.
        const double t = n > 1 ? static_cast<double>(i) / (n - 1) : 1.0;
        // A pool spreads under the body as it tips backwards and flattens; the last frames fade.
        ellipse(cr, zombieW / 2.0, 30, 6 + 14 * t, 4 + 10 * t);
        setColor(cr, {0.35, 0.55, 0.1}, 0.6 * std::min(1.0, t * 2));
        cairo_fill(cr);
        cairo_save(cr);
        // Cairo applies the last transform to the points first: the body is moved to the pivot
        // (24, 30), rotated, squashed vertically, then moved back. Both effects are complete at t
        // = 2/3, with the height at 55 percent.
        cairo_translate(cr, zombieW / 2.0, 30);
        cairo_scale(cr, 1.0, 1.0 - 0.45 * std::min(1.0, t * 1.5));
        cairo_rotate(cr, 0.5 * std::min(1.0, t * 1.5));
        cairo_translate(cr, -zombieW / 2.0, -30);
        // The zombie is drawn into a group and painted once with one alpha. Fading each shape
        // separately would let the limbs show through the shirt where they overlap. The group must
        // be popped before the restore below.
        cairo_push_group(cr);
        ZombieLook dark = z;
        dark.skin = mix(z.skin, {0.3, 0.3, 0.25}, 0.4 * t);
        drawZombie(cr, dark, 0, -0.5 * t);
        cairo_pop_group_to_source(cr);
        // Opaque up to t = 0.7, then fading in a straight line to 0.3 at t = 1, so the last frame
        // is still faintly visible.
        cairo_paint_with_alpha(cr, t > 0.7 ? 1.0 - (t - 0.7) / 0.3 * 0.7 : 1.0);
        cairo_restore(cr);
    });
}

template <typename T> std::vector<T> concat(std::vector<T> a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void drawHelicopter(cairo_t* cr, double rotor) {
    // The hub is the centre of everything here. In the 200 x 220 frame the rotor disc of radius 96
    // spans 4 to 196, and the tail needs the extra height below.
    const double cx = 100, cy = 100;
    // Tail boom and tail rotor behind (down the screen): it flies up with the squad.
    roundRect(cr, cx - 5, cy + 20, 10, 88, 4);
    fillStroke(cr, pal::oliveDark, 1.5);
    roundRect(cr, cx - 20, cy + 98, 40, 7, 3);
    fillStroke(cr, pal::olive, 1.2);
    cairo_save(cr);
    cairo_translate(cr, cx + 8, cy + 104);
    cairo_rotate(cr, rotor * 3);
    cairo_rectangle(cr, -1.5, -11, 3, 22);
    setColor(cr, pal::steelDark);
    cairo_fill(cr);
    cairo_restore(cr);
    // Skids.
    for (double s : {-1.0, 1.0}) {
        roundRect(cr, cx + s * 30 - 3, cy - 34, 6, 70, 3);
        fillStroke(cr, pal::steelDark, 1.0);
    }
    // Fuselage.
    ellipse(cr, cx, cy, 26, 44);
    fillStroke(cr, pal::olive, 2.5);
    ellipse(cr, cx, cy - 22, 17, 17);
    fillStroke(cr, {0.35, 0.55, 0.65}, 1.5);
    ellipse(cr, cx - 5, cy - 27, 6, 5);
    setColor(cr, pal::white, 0.45);
    cairo_fill(cr);
    // Gun pods either side of the nose.
    for (double s : {-1.0, 1.0}) {
        roundRect(cr, cx + s * 24 - 3, cy - 40, 6, 30, 2);
        fillStroke(cr, pal::steelDark, 1.0);
    }
    star(cr, cx, cy + 14, 9, 4, 5);
    fillStroke(cr, pal::white, 0.8, 0.8);
    // Rotor: a faint disc of motion plus four blades.
    circle(cr, cx, cy, 96);
    setColor(cr, pal::black, 0.08);
    cairo_fill(cr);
    // The rotor is painted last because it lies above the fuselage. Each blade runs from 4 to 96
    // out from the hub, whose cap then covers the inner ends.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, rotor);
    for (int b = 0; b < 4; ++b) {
        cairo_save(cr);
        cairo_rotate(cr, M_PI / 2 * b);
        roundRect(cr, -4, -96, 8, 92, 3);
        fillStroke(cr, {0.16, 0.17, 0.16}, 1.0, 0.9);
        cairo_restore(cr);
    }
    circle(cr, 0, 0, 7);
    fillStroke(cr, pal::steel, 1.5);
    cairo_restore(cr);
}

} // namespace

void makeActors(AssetSet& set) {
    // Six frames of 60 degrees make one full step cycle, so the clip runs on from its last frame
    // to its first.
    set.atlas("man1_move.plist", "man1_move.png", 2, {{"man1_move_", 6}},
              drawFrames(6, personW, personH,
                         [](cairo_t* cr, int i) { drawPerson(cr, captain, 2 * M_PI * i / 6, true, false); }),
              true);
    for (int k = 0; k < 5; ++k) {
        const std::string base = "survivor" + std::to_string(k + 1) + "_move";
        set.atlas(base + ".plist", base + ".png", k % 2 == 0 ? 3 : 2, {{base + "_", 6}},
                  drawFrames(6, personW, personH,
                             [k](cairo_t* cr, int i) {
                                 drawPerson(cr, survivors[k], 2 * M_PI * i / 6, true, false);
                             }),
                  true);
    }
    {
        // A single still of the first survivor: phase 0 puts the feet level, and the wave of 1.0
        // raises one hand above the other.
        Canvas wait(personW, personH);
        drawPerson(wait.cr(), survivors[0], 0, false, true, 1.0);
        set.picture("survivor1_wait.png", wait);
    }

    const ZombieLook z1{pal::zombie, pal::zombieCloth, 1.0};
    const ZombieLook z2{{0.62, 0.72, 0.42}, {0.55, 0.40, 0.25}, 1.25};
    const ZombieLook z3{{0.30, 0.52, 0.28}, {0.62, 0.16, 0.14}, 1.45};
    set.atlas("zombie1_move.plist", "zombie1_move.png", 3, {{"zombie1_move_", 32}}, zombieMove(z1, 32), true);
    set.atlas("zombie1_attack.plist", "zombie1_attack.png", 2, {{"zombie1_attack_", 18}},
              zombieAttack(z1, 18), true);
    set.atlas("zombie1_falldown.plist", "zombie1_falldown.png", 3, {{"zombie1_falldown_", 8}},
              zombieFall(z1, 8), true);
    // One atlas holds three clips, so the frames must be joined in the order of the name list and
    // with the same counts: 35 + 18 + 6 = 59. Change a clip length in both places.
    set.atlas("zombie2.plist", "zombie2.png", 3,
              {{"zombie2_move_", 35}, {"zombie2_attack_", 18}, {"zombie2_falldown_", 6}},
              concat(concat(zombieMove(z2, 35), zombieAttack(z2, 18)), zombieFall(z2, 6)), true);
    set.atlas("zombie3.plist", "zombie3.png", 2,
              {{"zombie3_move_", 37}, {"zombie3_attack_", 23}, {"zombie3_falldown_", 16}},
              concat(concat(zombieMove(z3, 37), zombieAttack(z3, 23)), zombieFall(z3, 16)), true);

    // Four blades turn a third of their 90-degree symmetry per frame, so the three frames loop smoothly.
    set.atlas("helicopter.plist", "helicopter.png", 3, {{"helicopter_", 3}},
              drawFrames(3, 200, 220, [](cairo_t* cr, int i) { drawHelicopter(cr, M_PI / 6 * i + 0.3); }),
              false);
}

} // namespace assetgen
