#include "Art.h"
#include "Generators.h"

#include <array>
#include <cmath>

namespace assetgen {

namespace {

constexpr Rgb menuGreen{0.36, 0.52, 0.22};
constexpr Rgb menuOrange{0.95, 0.55, 0.12};
constexpr Rgb frameDark{0.08, 0.10, 0.06};

// The menu backdrop: a dark field with a stencilled title band and silhouettes of zombies far off.
// The picture is centred on the screen, whose height runs from 853 (3:4) to 1494 (9:21) design units, so
// it is tall enough to cover the tallest and keeps its title where no control of any of those shapes
// lands: below the EXIT button (centred at half the height, 32 below it at most) and above the coin panel
// (its top at 0.1 x the height + 40, highest on the shortest screen). In the picture's rows that is
// 782..1051 whatever the height.
constexpr int menuBgH = 1500;
constexpr double titleTop = 800, titleBottom = 1030;

void drawMenuBackground(cairo_t* cr, int w, int h) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.10, 0.13, 0.09);
    cairo_pattern_add_color_stop_rgb(g, 0.45, 0.24, 0.28, 0.16);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.12, 0.12, 0.09);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    Rng rng(99);
    for (int i = 0; i < 50; ++i) {
        const double x = rng.range(0, w), y = rng.range(h * 0.22, h * 0.5), s = rng.range(0.6, 1.4);
        ellipse(cr, x, y, 9 * s, 12 * s);
        circle(cr, x, y - 15 * s, 6 * s);
        setColor(cr, pal::black, 0.22);
        cairo_fill(cr);
    }
    // Camouflage blotches.
    for (int i = 0; i < 70; ++i) {
        const double x = rng.range(0, w), y = rng.range(0, h), r = rng.range(30, 90);
        ellipse(cr, x, y, r, r * 0.6);
        setColor(cr, i % 2 ? pal::oliveDark : Rgb{0.2, 0.22, 0.12}, 0.18);
        cairo_fill(cr);
    }
    const double mid = (titleTop + titleBottom) / 2;
    cairo_rectangle(cr, 0, titleTop + 40, w, titleBottom - titleTop - 80);
    setColor(cr, pal::black, 0.35);
    cairo_fill(cr);
    drawText(cr, "SQUAD RUN", w / 2.0, mid - 12, 84, pal::gold, FontFace::Condensed, w - 80, 4,
             {0.25, 0.12, 0.0});
    drawText(cr, "RESCUE - FIGHT - SURVIVE", w / 2.0, mid + 52, 22, pal::white, FontFace::Bold, w - 120);
}

// Shop row icons: guns (tab 1), tools (tab 2), survivors (tab 3), captain abilities (tab 4). The row's level
// label ("LEVEL  3", up to 91 wide and 30 high) is centred 30 above the icon's bottom edge, so the lower part
// of the icon is a plate for it and the picture itself stays in the upper part.
constexpr int rowIconW = 112, rowIconH = 104;

void drawRowIcon(cairo_t* cr, int tab, int k) {
    drawPanel(cr, 2, 2, rowIconW - 4, rowIconH - 4, 14, tab == 1 ? Rgb{0.35, 0.38, 0.42} : pal::panelLight,
              frameDark);
    roundRect(cr, 6, rowIconH - 50, rowIconW - 12, 38, 8);
    setColor(cr, frameDark, 0.75);
    cairo_fill(cr);
    // The picture as drawn for a 96 x 96 tile (centred on (48, 42)), shrunk into the 50 rows above the plate.
    cairo_save(cr);
    cairo_translate(cr, rowIconW / 2.0, 29);
    cairo_scale(cr, 0.8, 0.8);
    cairo_translate(cr, -48, -42);
    if (tab == 1) {
        // Guns are long and low: drawn larger, they fill the width above the plate.
        cairo_translate(cr, 48, 43);
        cairo_scale(cr, 1.2, 1.2);
        cairo_translate(cr, -48, -41);
        drawGun(cr, k, 8, 20, 80, 42);
    } else if (tab == 2) {
        // The five supports in crate order: medicine, speed, armour, fire rate, the air strike.
        drawEmblem(cr, k, 48, 42, 26);
    } else if (tab == 3) {
        drawPortrait(cr, k, 48, 42, 30);
    } else {
        switch (k) {
        case 1: // captain life: a heart
            cairo_move_to(cr, 48, 66);
            cairo_curve_to(cr, 18, 46, 22, 16, 48, 30);
            cairo_curve_to(cr, 74, 16, 78, 46, 48, 66);
            fillStroke(cr, pal::red, 2.5);
            break;
        case 2: // captain speed: a running boot
            drawEmblem(cr, 2, 48, 42, 26);
            break;
        case 3: // bombing power: a bomb
            ellipse(cr, 48, 44, 14, 22);
            fillStroke(cr, pal::steelDark, 2);
            cairo_move_to(cr, 34, 22);
            cairo_line_to(cr, 62, 22);
            cairo_line_to(cr, 56, 30);
            cairo_line_to(cr, 40, 30);
            cairo_close_path(cr);
            fillStroke(cr, pal::steel, 1.5);
            break;
        case 4: // squad size: three heads
            drawPortrait(cr, 1, 30, 46, 15);
            drawPortrait(cr, 2, 66, 46, 15);
            drawPortrait(cr, 0, 48, 38, 18);
            break;
        default: // more gold: a stack of coins
            for (int i = 0; i < 4; ++i) {
                ellipse(cr, 48, 62 - i * 9, 22, 8);
                fillStroke(cr, pal::gold, 1.5);
            }
            star(cr, 48, 35, 8, 3.5, 5);
            setColor(cr, pal::goldDark);
            cairo_fill(cr);
            break;
        }
    }
    cairo_restore(cr);
}

struct Goal {
    int icon; // 0 zombie, 1 survivor, 2 road, 3 coin, 4 star, 5 squad, 6 jet, 7 crate, 8 gun
    const char* line1;
    const char* line2;
    int tier; // ring: 0 bronze, 1 silver, 2 gold, rising within each kind of goal
};

const std::array<Goal, 23> goals{{
    {0, "KILL 100", "ZOMBIES", 0},   {0, "KILL 500", "ZOMBIES", 0},   {0, "KILL 1000", "ZOMBIES", 1},
    {0, "KILL 5000", "ZOMBIES", 1},  {0, "KILL 10000", "ZOMBIES", 2}, {1, "FREE 10", "SURVIVORS", 0},
    {1, "FREE 50", "SURVIVORS", 1},  {1, "FREE 100", "SURVIVORS", 1}, {1, "FREE 500", "SURVIVORS", 2},
    {2, "RUN", "1000 M", 0},         {2, "RUN", "5000 M", 1},         {2, "RUN", "10000 M", 1},
    {2, "RUN", "50000 M", 2},        {3, "COLLECT", "1000 GOLD", 0},  {3, "COLLECT", "10000 GOLD", 1},
    {3, "COLLECT", "50000 GOLD", 2}, {4, "COLLECT", "100 STARS", 1},  {4, "COLLECT", "1000 STARS", 2},
    {5, "SQUAD OF", "4", 1},         {5, "SQUAD OF", "8", 2},         {6, "CALL 10", "AIR STRIKES", 1},
    {7, "BREAK 100", "CRATES", 1},   {8, "BUY", "EVERY GUN", 2},
}};

void drawGoalIcon(cairo_t* cr, int icon, double cx, double cy) {
    switch (icon) {
    case 0:
        circle(cr, cx, cy, 11);
        fillStroke(cr, pal::zombie, 1.5);
        circle(cr, cx - 4, cy + 1, 2);
        circle(cr, cx + 4, cy + 1, 2);
        setColor(cr, pal::red);
        cairo_fill(cr);
        break;
    case 1:
        drawPortrait(cr, 1, cx, cy, 12);
        break;
    case 2:
        cairo_move_to(cr, cx - 6, cy + 12);
        cairo_line_to(cr, cx - 2, cy - 12);
        cairo_line_to(cr, cx + 2, cy - 12);
        cairo_line_to(cr, cx + 6, cy + 12);
        cairo_close_path(cr);
        fillStroke(cr, {0.66, 0.58, 0.43}, 1.2);
        break;
    case 3:
        circle(cr, cx, cy, 11);
        fillStroke(cr, pal::gold, 1.5);
        break;
    case 4:
        star(cr, cx, cy, 12, 5, 5);
        fillStroke(cr, {1.0, 0.86, 0.2}, 1.2);
        break;
    case 5:
        for (int i = -1; i <= 1; ++i) {
            circle(cr, cx + i * 9, cy + (i == 0 ? -3 : 3), 5);
            fillStroke(cr, i == 0 ? pal::gold : pal::oliveLight, 1.0);
        }
        break;
    case 6:
        drawEmblem(cr, 5, cx, cy, 11);
        break;
    case 7:
        drawCrate(cr, cx - 10, cy - 10, 20, pal::wood);
        break;
    default:
        drawGun(cr, 5, cx - 16, cy - 8, 32, 16);
        break;
    }
}

void drawBadge(cairo_t* cr, int n) {
    const Goal& g = goals[static_cast<size_t>(n - 1)];
    const Rgb tiers[3] = {{0.75, 0.48, 0.25}, {0.75, 0.78, 0.82}, pal::gold};
    const int tier = g.tier;
    circle(cr, 50, 52, 46);
    setColor(cr, pal::black, 0.35);
    cairo_fill(cr);
    circle(cr, 50, 50, 46);
    fillStroke(cr, tiers[tier], 2.5);
    circle(cr, 50, 50, 39);
    fillStroke(cr, pal::panel, 1.5);
    drawGoalIcon(cr, g.icon, 50, 30);
    drawText(cr, g.line1, 50, 56, 14, pal::white, FontFace::Condensed, 70, 1.2);
    drawText(cr, g.line2, 50, 72, 14, pal::gold, FontFace::Condensed, 70, 1.2);
}

void banner(cairo_t* cr, int w, int h, const std::string& text, Rgb fill) {
    // A ribbon with folded ends and the title stencilled on it.
    cairo_move_to(cr, 0, 14);
    cairo_line_to(cr, 30, 14);
    cairo_line_to(cr, 30, h - 4);
    cairo_line_to(cr, 0, h - 4);
    cairo_line_to(cr, 12, (h + 10) / 2.0);
    cairo_close_path(cr);
    cairo_move_to(cr, w, 14);
    cairo_line_to(cr, w - 30, 14);
    cairo_line_to(cr, w - 30, h - 4);
    cairo_line_to(cr, w, h - 4);
    cairo_line_to(cr, w - 12, (h + 10) / 2.0);
    cairo_close_path(cr);
    fillStroke(cr, shade(fill, 0.7), 2);
    drawPanel(cr, 20, 2, w - 40, h - 12, 10, fill, frameDark);
    drawText(cr, text, w / 2.0, (h - 10) / 2.0 + 2, h * 0.5, pal::white, FontFace::Condensed, w - 90, 2.5,
             frameDark);
}

} // namespace

void makeMenus(AssetSet& set) {
    constexpr int panelH = 340; // the results and pause panels
    {
        Canvas bg(640, menuBgH);
        drawMenuBackground(bg.cr(), 640, menuBgH);
        set.picture("upgradeui/mainbg.png", bg);
    }
    {
        // The coin count starts at the panel's middle and grows to the right: half the panel holds six
        // digits of the counter's font.
        Canvas p(320, 80);
        drawPanel(p.cr(), 2, 2, 316, 76, 30, pal::panel, frameDark);
        set.picture("first_page_icon_bg.png", p);
    }
    {
        Canvas c(56, 56);
        circle(c.cr(), 29, 30, 25);
        setColor(c.cr(), pal::goldDark);
        cairo_fill(c.cr());
        circle(c.cr(), 27, 27, 25);
        fillStroke(c.cr(), pal::gold, 2);
        circle(c.cr(), 27, 27, 18);
        setColor(c.cr(), pal::goldDark);
        cairo_set_line_width(c.cr(), 2);
        cairo_stroke(c.cr());
        star(c.cr(), 27, 28, 11, 4.6, 5);
        setColor(c.cr(), pal::goldDark);
        cairo_fill(c.cr());
        set.picture("icon_coin_big.png", c);
    }
    {
        // 64 high: BACK (centred 100 up) then ends at 132, below the six shop rows on the shortest screen.
        Canvas b(340, 64);
        drawButtonFace(b.cr(), 2, 2, 336, 60, menuGreen);
        set.picture("upgradeui/btn_1.png", b);
    }
    {
        // Stretched to the whole screen over the menu's backdrop: opaque, so nothing of the menu beneath
        // (its title, its buttons) shows through the shop or the achievements page, and plain, so nothing in
        // it lies under the tabs along the top edge or any other control, at any height.
        Canvas p(320, 480);
        cairo_t* cr = p.cr();
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, 480);
        cairo_pattern_add_color_stop_rgb(g, 0, 0.14, 0.17, 0.11);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.10, 0.13, 0.09);
        cairo_set_source(cr, g);
        cairo_paint(cr);
        cairo_pattern_destroy(g);
        set.picture("upgradeui/bg_in_1.png", p);
    }
    const char* tabNames[4] = {"GUNS", "SUPPORT", "SURVIVORS", "CAPTAIN"};
    const char* tabFiles[4] = {"upgradeui/btn_left.png", "upgradeui/mid_btn.png", "upgradeui/mid_btn_2.png",
                               "upgradeui/right_btn.png"};
    // Tabs are kept low (40) so that six banner rows fit between them and BACK on the shortest screen.
    for (int i = 0; i < 4; ++i) {
        Canvas t(160, 40);
        drawButtonFace(t.cr(), 2, 2, 156, 37, i % 2 == 0 ? Rgb{0.45, 0.50, 0.26} : Rgb{0.40, 0.45, 0.22});
        drawText(t.cr(), tabNames[i], 80, 18, 21, pal::white, FontFace::Condensed, 140, 1.5, frameDark);
        set.picture(tabFiles[i], t);
    }
    {
        // Six rows of 112 under the 40-high tabs end 141 above the bottom of the shortest screen (853), clear
        // of BACK and the coin counter. The description (size 20, wrapped at 180) takes at most two lines
        // in the narrow face; its centre is 0.4 x the banner height above the price's, which leaves its
        // lowest line clear of the price's glyphs.
        Canvas b(600, 112);
        drawPanel(b.cr(), 2, 3, 596, 106, 16, {0.22, 0.26, 0.17}, frameDark);
        set.picture("upgradeui/banner_1.png", b);
    }
    {
        Canvas b(120, 64);
        drawButtonFace(b.cr(), 2, 2, 116, 60, menuOrange);
        drawText(b.cr(), "UPGRADE", 60, 30, 22, pal::white, FontFace::Condensed, 100, 1.5, {0.4, 0.2, 0.0});
        set.picture("upgradeui/btn_upgrade.png", b);
    }
    const char* iconNames[4] = {"upgradeui/icon_tool_", "upgradeui/icon_support_", "upgradeui/icon_role_",
                                "upgradeui/icon_hero_"};
    const int iconCounts[4] = {6, 5, 5, 5};
    for (int tab = 1; tab <= 4; ++tab)
        for (int k = 1; k <= iconCounts[tab - 1]; ++k) {
            Canvas icon(rowIconW, rowIconH);
            drawRowIcon(icon.cr(), tab, k);
            set.picture(iconNames[tab - 1] + std::to_string(k) + ".png", icon);
        }
    for (int n = 1; n <= 23; ++n) {
        Canvas badge(100, 100);
        drawBadge(badge.cr(), n);
        set.picture("upgradeui/achievement_" + std::to_string(n) + ".png", badge);
    }
    {
        // Centred on the screen: 340 high, its bottom edge stays above the battle's squad button (top at
        // 248) on the shortest screen (853), and its buttons, centred 0.1 x its height below that edge,
        // hang below it as long as they are at most 68 high.
        Canvas p(560, panelH);
        drawPanel(p.cr(), 2, 2, 556, panelH - 4, 22, pal::panel, frameDark);
        set.picture("end_result_bg.png", p);
    }
    {
        Canvas b(460, 90);
        banner(b.cr(), 460, 90, "MISSION REPORT", {0.60, 0.20, 0.12});
        set.picture("end_result_top_banner.png", b);
    }
    {
        // Dims the battle behind the result and pause panels; centred on the screen and tall enough for
        // the tallest (1494).
        Canvas d(640, 1500);
        cairo_pattern_t* g = cairo_pattern_create_radial(320, 750, 100, 320, 750, 850);
        cairo_pattern_add_color_stop_rgba(g, 0, 0, 0, 0, 0.45);
        cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0, 0.75);
        cairo_set_source(d.cr(), g);
        cairo_paint(d.cr());
        cairo_pattern_destroy(g);
        set.picture("endbg.png", d);
    }
    {
        // As high as the results panel, for the same reasons.
        Canvas p(500, panelH);
        drawPanel(p.cr(), 2, 2, 496, panelH - 4, 22, pal::panel, frameDark);
        drawText(p.cr(), "GAME PAUSED", 250, panelH / 2.0, 44, pal::white, FontFace::Condensed, 420, 2,
                 frameDark);
        set.picture("pasue_bg.png", p);
    }
    {
        Canvas b(400, 90);
        banner(b.cr(), 400, 90, "PAUSE", menuGreen);
        set.picture("pasue_top_banner.png", b);
    }
    {
        Canvas b(220, 64);
        drawButtonFace(b.cr(), 2, 2, 216, 60, menuGreen);
        set.picture("btn_normol_bg.png", b);
    }
}

} // namespace assetgen
