/*
 * Draws the animated effects (bubble, splashes, explosions, coin, star, slime) and writes each as
 * an atlas. makeEffects passes drawFrames a frame count, a size and a lambda; the lambda turns its
 * frame index into a time or an angle and draws, and the frames go to set.atlas with a clip of the
 * same count. The draw functions keep no state between frames; those with random details seed a
 * new generator in each call. Bubble, coin, star and slime are timed to loop, while explosions and
 * hits run from start to end.
 */
#include "Generators.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

namespace {

// Quick at first, slow at the end: 0.5 gives 0.75. Meant for 0 to 1; past 1 the value falls again,
// so drawExplosion caps what it passes in.
double easeOut(double t) {
    return 1 - (1 - t) * (1 - t);
}

// A fireball that grows, cools from white-yellow to orange to smoke and fades, with flying sparks.
void drawExplosion(cairo_t* cr, double size, double t, uint32_t seed, double smokiness) {
    const double c = size / 2;
    // Starts at a quarter of full size and is fully grown at t = 1 / 1.4, about 0.71. For size 96
    // the radius goes from 11 to 44.
    const double r = size * 0.46 * (0.25 + 0.75 * easeOut(std::min(1.0, t * 1.4)));
    // Full until 0.55, then falling in a straight line: 0.5 at t = 0.775. The floor of 0.12 keeps
    // the last frame from being empty.
    const double fade = t < 0.55 ? 1.0 : std::max(0.12, 1.0 - (t - 0.55) / 0.45);
    // The puffs take the first numbers after the seed, so each keeps its angle and relative size
    // through all frames of a clip.
    Rng rng(seed);
    // Smoke puffs.
    for (int i = 0; i < 7; ++i) {
        const double a = rng.range(0, 2 * M_PI);
        const double d = r * rng.range(0.3, 0.7);
        const double px = c + d * std::cos(a), py = c + d * std::sin(a) - t * size * 0.08;
        const double pr = r * rng.range(0.35, 0.55);
        const Rgb smoke = mix({0.35, 0.32, 0.3}, {0.15, 0.14, 0.14}, t);
        const double alpha = fade * smokiness * std::min(1.0, t * 3);
        // Soft-edged puffs, so overlapping smoke blends instead of showing discs.
        cairo_pattern_t* puff = cairo_pattern_create_radial(px, py, 0, px, py, pr);
        cairo_pattern_add_color_stop_rgba(puff, 0, smoke.r, smoke.g, smoke.b, alpha);
        cairo_pattern_add_color_stop_rgba(puff, 0.6, smoke.r, smoke.g, smoke.b, alpha * 0.8);
        cairo_pattern_add_color_stop_rgba(puff, 1, smoke.r, smoke.g, smoke.b, 0);
        circle(cr, px, py, pr);
        cairo_set_source(cr, puff);
        cairo_fill(cr);
        cairo_pattern_destroy(puff);
    }
    // Fire body, shrinking inside the smoke as it burns out.
    const double heat = std::max(0.0, 1.0 - t * 1.3);
    // Heat reaches 0 at t = 1 / 1.3, about 0.77; after that the fire is left out.
    if (heat > 0) {
        cairo_pattern_t* g = cairo_pattern_create_radial(c, c, 0, c, c, r);
        cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 0.85, heat);
        cairo_pattern_add_color_stop_rgba(g, 0.35, 1, 0.85, 0.2, heat);
        cairo_pattern_add_color_stop_rgba(g, 0.75, 1, 0.45, 0.05, heat * 0.9);
        cairo_pattern_add_color_stop_rgba(g, 1, 0.8, 0.2, 0.05, 0);
        // The lobes and the core go into one path that is filled once, so overlaps do not get
        // denser. A lobe can reach 1.05 r, but the gradient is transparent from r outwards.
        for (int i = 0; i < 9; ++i) {
            const double a = 2 * M_PI * i / 9 + rng.range(-0.3, 0.3);
            const double d = r * 0.45;
            circle(cr, c + d * std::cos(a), c + d * std::sin(a), r * rng.range(0.45, 0.6));
        }
        circle(cr, c, c, r * 0.7);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    }
    // Sparks fly outward and dim.
    for (int i = 0; i < 12; ++i) {
        const double a = rng.range(0, 2 * M_PI);
        const double d = size * 0.48 * easeOut(t) * rng.range(0.6, 1.0);
        // Using 1.2 - t keeps the radius above 0 at t = 1.
        circle(cr, c + d * std::cos(a), c + d * std::sin(a), size * 0.018 * (1.2 - t));
        setColor(cr, {1, 0.8, 0.3}, fade);
        cairo_fill(cr);
    }
}

// Blood and sparks splashing from a bullet hit.
void drawHit(cairo_t* cr, double size, double t) {
    const double c = size / 2;
    Rng rng(77);
    const double fade = 1 - t;
    for (int i = 0; i < 9; ++i) {
        const double a = rng.range(0, 2 * M_PI);
        const double d = size * 0.45 * easeOut(t) * rng.range(0.5, 1.0);
        circle(cr, c + d * std::cos(a), c + d * std::sin(a), size * 0.07 * (1 - 0.6 * t));
        setColor(cr, i % 3 == 0 ? Rgb{1, 0.9, 0.4} : Rgb{0.75, 0.08, 0.06}, fade);
        cairo_fill(cr);
    }
    // A flash over the first 0.4 of the time, half faded at 0.2; the condition also keeps its
    // alpha above 0.
    if (t < 0.4) {
        star(cr, c, c, size * 0.4 * (0.5 + t), size * 0.12, 6, t * 2);
        setColor(cr, {1, 0.95, 0.7}, 1 - t / 0.4);
        cairo_fill(cr);
    }
}

// A spinning coin: its width follows the cosine of the turn, showing the rim when edge-on.
void drawCoin(cairo_t* cr, double size, double angle) {
    const double c = size / 2, r = size * 0.44;
    // Both faces look alike, hence the absolute value. Edge-on the cosine is near 0, and the floor
    // of 0.12 keeps a visible sliver and a usable radius for ellipse.
    const double squash = std::max(0.12, std::fabs(std::cos(angle)));
    // Shifted right and widened by the same 1.5, the rim meets the face at the left edge and shows
    // 3 units at the right.
    ellipse(cr, c + 1.5, c, r * squash + 1.5, r);
    setColor(cr, pal::goldDark);
    cairo_fill(cr);
    ellipse(cr, c, c, r * squash, r);
    fillStroke(cr, pal::gold, 1.5);
    if (squash > 0.3) {
        ellipse(cr, c, c, r * squash * 0.68, r * 0.68);
        setColor(cr, pal::goldDark);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        cairo_save(cr);
        cairo_translate(cr, c, c);
        cairo_scale(cr, squash, 1);
        star(cr, 0, 0, r * 0.42, r * 0.18, 5);
        setColor(cr, pal::goldDark);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    ellipse(cr, c - r * squash * 0.35, c - r * 0.4, r * squash * 0.25, r * 0.18);
    setColor(cr, pal::white, 0.6);
    cairo_fill(cr);
}

} // namespace

void makeEffects(AssetSet& set) {
    // The armour shell: a bubble whose highlight runs round it.
    set.atlas("effect_109.plist", "effect_109.png", 3, {{"effect_109_", 16}},
              drawFrames(16, 48, 48,
                         [](cairo_t* cr, int i) {
                             // Sixteen steps of 22.5 degrees make a full turn, so the highlight
                             // circles without a jump when the clip repeats.
                             const double a = 2 * M_PI * i / 16;
                             cairo_pattern_t* g = cairo_pattern_create_radial(24, 24, 8, 24, 24, 23);
                             cairo_pattern_add_color_stop_rgba(g, 0, 0.4, 0.8, 1, 0.05);
                             cairo_pattern_add_color_stop_rgba(g, 0.8, 0.4, 0.85, 1, 0.3);
                             cairo_pattern_add_color_stop_rgba(g, 1, 0.6, 0.95, 1, 0.7);
                             circle(cr, 24, 24, 23);
                             cairo_set_source(cr, g);
                             cairo_fill(cr);
                             cairo_pattern_destroy(g);
                             cairo_set_line_width(cr, 2.5);
                             cairo_arc(cr, 24, 24, 21, a, a + 1.1);
                             setColor(cr, pal::white, 0.9);
                             cairo_stroke(cr);
                             cairo_arc(cr, 24, 24, 21, a + M_PI, a + M_PI + 0.5);
                             setColor(cr, pal::white, 0.5);
                             cairo_stroke(cr);
                         }),
              false);
    // Dividing by 13 and not 12 keeps t below 1 for frames counted from 0: the last has t = 12/13,
    // where the drops still have some alpha.
    set.atlas("soldier_hited.plist", "soldier_hited.png", 2, {{"soldier_hited_", 13}},
              drawFrames(13, 32, 32, [](cairo_t* cr, int i) { drawHit(cr, 32, i / 13.0); }), false);
    // The divisor is one less than the frame count, so index 10 lands on t = 1. The other
    // explosions below follow the same rule.
    set.atlas("hitTank_explotion.plist", "hitTank_explotion.png", 3, {{"hitTank_explotion_", 11}},
              drawFrames(11, 96, 96, [](cairo_t* cr, int i) { drawExplosion(cr, 96, i / 10.0, 11, 0.8); }),
              false);
    set.atlas("hitTank_explotion1.plist", "hitTank_explotion1.png", 2, {{"hitTank_explotion1_", 21}},
              drawFrames(21, 128, 128, [](cairo_t* cr, int i) { drawExplosion(cr, 128, i / 20.0, 21, 1.0); }),
              false);
    set.atlas("box_explot.plist", "box_explot.png", 3, {{"box_explot_", 9}},
              drawFrames(9, 96, 96, [](cairo_t* cr, int i) { drawExplosion(cr, 96, i / 8.0, 9, 0.6); }),
              false);
    // The frame prefix is plan1_boom_, unlike the atlas files' plane1_boom; a lookup by frame name
    // needs the former.
    set.atlas("plane1_boom.plist", "plane1_boom.png", 2, {{"plan1_boom_", 7}},
              drawFrames(7, 96, 96, [](cairo_t* cr, int i) { drawExplosion(cr, 96, i / 6.0, 7, 0.9); }),
              false);
    {
        // The bomb's placeholder: fully transparent, the size of one air-strike frame.
        Canvas empty(96, 96);
        // A new Cairo image surface starts out cleared, so nothing has to be drawn.
        set.picture("emptySprite.png", empty);
    }
    // Half a turn is enough for a loop, because drawCoin gives the same picture again after M_PI.
    set.atlas("gold.plist", "gold.png", 2, {{"gold_", 12}},
              drawFrames(12, 36, 36, [](cairo_t* cr, int i) { drawCoin(cr, 36, M_PI * i / 12); }), false);
    set.atlas("star.plist", "star.png", 3, {{"star_", 6}},
              drawFrames(6, 50, 50,
                         [](cairo_t* cr, int i) {
                             // A star turning and pulsing, with a twinkle.
                             const double pulse = 1 + 0.08 * std::sin(2 * M_PI * i / 6);
                             // Six steps of 12 degrees make 72, the angle between two tips, so the
                             // star is back in its own outline when the clip starts over.
                             star(cr, 25, 26, 21 * pulse, 9 * pulse, 5, 2 * M_PI / 5 * i / 6);
                             fillStroke(cr, {1.0, 0.86, 0.2}, 2.0);
                             star(cr, 25, 26, 12 * pulse, 5 * pulse, 5, 2 * M_PI / 5 * i / 6);
                             setColor(cr, {1, 0.97, 0.6});
                             cairo_fill(cr);
                             const double tw = std::fabs(std::sin(M_PI * i / 6));
                             star(cr, 36, 12, 5 * tw + 1, 1.2, 4);
                             setColor(cr, pal::white, 0.9);
                             cairo_fill(cr);
                         }),
              false);
    const Rgb globs[3] = {{0.55, 0.85, 0.20}, {0.85, 0.80, 0.15}, {0.75, 0.30, 0.85}};
    for (int k = 0; k < 3; ++k) {
        const std::string base = "zombie_bullet" + std::to_string(k + 1);
        set.atlas(base + ".plist", base + ".png", k == 1 ? 2 : 3, {{base + "_", 6}},
                  drawFrames(6, 20, 20,
                             [&](cairo_t* cr, int i) {
                                 // A wobbling blob of slime. The battle turns it by its angle of flight
                                 // (in the opposite sense), so nothing in it may show a direction: the
                                 // gleam sits in the middle and the droplet circles it.
                                 const double a = 2 * M_PI * i / 6;
                                 // One radius grows by what the other loses, so the blob changes
                                 // shape but hardly its size.
                                 ellipse(cr, 10, 10, 6.5 + 1.2 * std::sin(a), 6.5 - 1.2 * std::sin(a));
                                 fillStroke(cr, globs[k], 1.2);
                                 circle(cr, 10, 10, 2.2);
                                 setColor(cr, pal::white, 0.6);
                                 cairo_fill(cr);
                                 circle(cr, 10 + 7 * std::cos(a + 2), 10 + 7 * std::sin(a + 2), 1.4);
                                 setColor(cr, globs[k], 0.8);
                                 cairo_fill(cr);
                             }),
                  false);
    }
}

} // namespace assetgen
