/*
 * Composes four mock screens, each 640 points wide, from pictures already held in an AssetSet and
 * writes each one to a PNG. Each screen function builds its own Screen, draws from back to front
 * because later pictures cover earlier ones, and returns whether its file was saved. Many
 * positions are worked out from the pictures' own sizes, so a resized picture also moves its
 * neighbours. A picture the set lacks just leaves a gap and does not count as a failure.
 */
#include "Preview.h"

#include <cstdio>

namespace assetgen {

namespace {

// Lays pictures out the way the screens do: positions in points with y up from the bottom edge,
// anchors at the picture's centre unless given.
class Screen {
public:
    Screen(const AssetSet& assets, int w, int h) : set(assets), canvas(w, h), height(h) {
        // Painted before anything else, so areas that no picture covers come out black.
        cairo_set_source_rgb(canvas.cr(), 0, 0, 0);
        cairo_paint(canvas.cr());
    }

    // Draws a picture scaled to (sw, sh) times its size, anchored at its centre on (x, y up).
    void put(const std::string& name, double x, double y, double sx = 1, double sy = 1) {
        // A missing picture is reported and skipped; the caller is not told, and the rest of the
        // screen is still drawn.
        const Pixels* p = set.find(name);
        if (!p) {
            std::fprintf(stderr, "assetgen: preview is missing %s\n", name.c_str());
            return;
        }
        // Cairo measures y downwards from the top, so the centre is flipped and then moved to the
        // top-left corner. On a canvas 960 high, a 100 x 40 picture put at (60, 100) gets left 60
        // - 50 = 10 and top 960 - 100 - 20 = 840.
        putPixels(*p, x - p->width * sx / 2, height - y - p->height * sy / 2, sx, sy);
    }
    // Draws a picture stretched to (w, h) centred on (x, y up).
    void stretch(const std::string& name, double x, double y, double w, double h) {
        // The picture's own size is needed to turn the target size into scale factors, so a
        // missing one ends here, before the division and without put's message.
        const Pixels* p = set.find(name);
        if (!p) return;
        put(name, x, y, w / p->width, h / p->height);
    }
    // A missing picture measures 0, so the layout sums that use it still work.
    double w(const std::string& name) const { return set.find(name) ? set.find(name)->width : 0; }
    double h(const std::string& name) const { return set.find(name) ? set.find(name)->height : 0; }
    void text(const std::string& t, double x, double y, double size, Rgb color, double anchorX = 0.5,
              FontFace face = FontFace::Bold) {
        // Flips y as put does. An anchorX of 0 starts the text at x, while the default 0.5 centres
        // it there.
        drawText(canvas.cr(), t, x, height - y, size, color, face, 0, 0, pal::black, anchorX);
    }
    bool save(const std::string& path) const {
        return cairo_surface_write_to_png(canvas.surface(), path.c_str()) == CAIRO_STATUS_SUCCESS;
    }

private:
    void putPixels(const Pixels& p, double left, double top, double sx, double sy) {
        paintPixels(canvas.cr(), p, left, top, sx, sy);
    }

    // Held by reference, so the set must outlive the Screen.
    const AssetSet& set;
    Canvas canvas;
    int height = 0;
};

void menuButton(Screen& s, const std::string& title, double x, double y, double size) {
    // Picture and caption share one centre; the picture goes first or it would hide the caption.
    s.put("upgradeui/btn_1.png", x, y);
    s.text(title, x, y, size, pal::white);
}

bool shop(const AssetSet& set, int H, const std::string& path) {
    const int W = 640;
    Screen s(set, W, H);
    s.put("upgradeui/mainbg.png", W * 0.5, H * 0.5);
    s.stretch("upgradeui/bg_in_1.png", W * 0.5, H * 0.5, W, H);
    // The first tab's size places all four. With a width of 160 the centres fall at 80, 240, 400
    // and 560, which fills the 640 points edge to edge.
    const double tw = s.w("upgradeui/btn_left.png"), th = s.h("upgradeui/btn_left.png");
    s.put("upgradeui/btn_left.png", tw * 0.5, H - th * 0.5);
    s.put("upgradeui/mid_btn.png", W * 0.5 - tw * 0.5, H - th * 0.5);
    s.put("upgradeui/mid_btn_2.png", W * 0.75 - tw * 0.5, H - th * 0.5);
    s.put("upgradeui/right_btn.png", W - tw * 0.5, H - th * 0.5);
    const double bw = s.w("upgradeui/banner_1.png"), bh = s.h("upgradeui/banner_1.png");
    const char* texts[6] = {
        "Increase twin pistols' power and fire rate!", "Increase UZI's power and fire rate!",
        "Increase double UZI's power and fire rate!",  "Increase shotgun's power and fire rate!",
        "Increase rifle's power and fire rate!",       "Increase MINIGUN's power and fire rate!"};
    for (int k = 1; k <= 6; ++k) {
        // Rows stack downwards from the tabs' lower edge without gaps. With H 960, tabs 80 high
        // and banners 100 high, row 1 is centred at 960 - 80 - 50 = 830 and row 2 at 730.
        const double cy = H - th - bh * (k - 0.5);
        // The banner's lower-left corner, from which everything in the row is placed.
        const double left = W * 0.5 - bw * 0.5, bottom = cy - bh * 0.5;
        s.put("upgradeui/banner_1.png", W * 0.5, cy);
        const std::string icon = "upgradeui/icon_tool_" + std::to_string(k) + ".png";
        const double iw = s.w(icon), ih = s.h(icon);
        s.put(icon, left + iw * 0.5 + 20, bottom + bh * 0.5);
        // Leaves 20 points between the button and the banner's right edge, matching the icon's
        // margin on the left.
        const double ux = left + bw - s.w("upgradeui/btn_upgrade.png") * 0.5 - 20;
        s.put("upgradeui/btn_upgrade.png", ux, bottom + bh * 0.5);
        s.text("$  200", left + 180, bottom + bh * 0.2, 38, {0.99, 0.82, 0}, 0, FontFace::Condensed);
        s.text(texts[k - 1], left + 180, bottom + bh * 0.6, 20, pal::white, 0, FontFace::Condensed);
        // Centred on the icon's x, 30 points above the icon's lower edge.
        s.text("LEVEL 1", left + 20 + iw * 0.5, bottom + bh * 0.5 - ih * 0.5 + 30, 26, pal::white, 0.5,
               FontFace::Condensed);
    }
    s.put("coin_icon.png", 60, 100, 2, 2);
    s.text("1200", 120, 100, 36, {0.99, 0.71, 0.02}, 0);
    menuButton(s, "BACK", W * 0.7, 100, 28);
    return s.save(path);
}

bool achievements(const AssetSet& set, int H, const std::string& path) {
    const int W = 640;
    Screen s(set, W, H);
    s.put("upgradeui/mainbg.png", W * 0.5, H * 0.5);
    s.stretch("upgradeui/bg_in_1.png", W * 0.5, H * 0.5, W, H);
    const double aw = s.w("upgradeui/achievement_1.png");
    for (int n = 1; n <= 23; ++n) {
        // Five to a row, filled left to right and then downwards: n = 7 gives row 1, column 1, and
        // the last row holds only 21 to 23.
        const int r = (n - 1) / 5, k = (n - 1) % 5;
        s.put("upgradeui/achievement_" + std::to_string(n) + ".png", aw * 0.5 + 60 + k * aw,
              H - 180 - 110 * r);
    }
    menuButton(s, "CLOSE", W * 0.7, 100, 38);
    return s.save(path);
}

bool results(const AssetSet& set, int H, const std::string& path) {
    const int W = 640;
    Screen s(set, W, H);
    s.put("bg_1.jpg", W * 0.5, H * 0.5);
    const double pw = s.w("end_result_bg.png"), ph = s.h("end_result_bg.png");
    // The panel's lower-left corner; the banner, rows and buttons are all measured from it.
    const double left = W * 0.5 - pw * 0.5, bottom = H * 0.5 - ph * 0.5;
    s.put("endbg.png", W * 0.5, H * 0.5);
    s.put("end_result_bg.png", W * 0.5, H * 0.5);
    // Adding half the banner's height rests its lower edge on the panel's top edge.
    s.put("end_result_top_banner.png", W * 0.5, bottom + ph + s.h("end_result_top_banner.png") * 0.5);
    const char* titles[6] = {
        "GOLD COLLECTED         +", "XP COLLECTED            +", "RUN DISTANCE", "ZOMBIES DESTROYED",
        "SURVIVOR FREED",           "SURVIVOR GATHERED"};
    const Rgb colours[6] = {{0.98, 0.88, 0.49}, {0.65, 0.98, 0.99}, {0.69, 0.98, 0.48},
                            {0.93, 0.78, 0.46}, {1.0, 1.0, 0.65},   {1, 1, 1}};
    for (int i = 0; i < 6; ++i) {
        // Splits the panel into six equal bands and takes the middle of each, top first: i = 0
        // lies at 5.5/6 of the height and i = 5 at 0.5/6.
        const double y = bottom + ph / 6 * (5.5 - i);
        s.text(titles[i], left + pw * 0.1, y, 26, colours[i], 0);
        s.text("00", left + pw * 0.8, y, 26, colours[i], 0);
    }
    // One button either side of the panel's middle, below its lower edge; the sign of dx also
    // picks the caption.
    for (double dx : {-150.0, 150.0}) {
        s.put("btn_normol_bg.png", left + pw * 0.5 + dx, bottom - ph * 0.1);
        s.text(dx < 0 ? "RETRY" : "UPGRADE", left + pw * 0.5 + dx, bottom - ph * 0.1, 32, pal::white);
    }
    return s.save(path);
}

bool battle(const AssetSet& set, int H, const std::string& path) {
    const int W = 640;
    Screen s(set, W, H);
    s.put("bg_1.jpg", W * 0.5, H * 0.5);
    // A second copy exactly one picture height higher, so its lower edge meets the first one's top
    // edge.
    s.put("bg_1.jpg", W * 0.5, H * 0.5 + s.h("bg_1.jpg"));
    s.put("box_1.png", 150, H * 0.7);
    s.put("oildrum_1.png", 480, H * 0.62);
    s.put("box_tool_3.png", 400, H * 0.8);
    s.put("survivor1_wait.png", 220, H * 0.85);
    const char* zombies[3] = {"zombie1_move_1.png", "zombie2_move_5.png", "zombie3_move_9.png"};
    const double zs[3] = {1.0, 1.3, 1.5};
    for (int i = 0; i < 3; ++i) {
        // Drawn before its zombie so that it lies underneath, and at the same scale so that the
        // two keep their proportions.
        s.put("shadow.png", 180 + i * 140, H * 0.55 + 20 - 30, zs[i], zs[i]);
        s.put(zombies[i], 180 + i * 140, H * 0.55, zs[i], zs[i]);
    }
    s.put("zombie_bullet1_1.png", 200, H * 0.48);
    s.put("shadow.png", W * 0.5 + 20 - 20, H * 0.3 - 32);
    s.put("man1_move_1.png", W * 0.5, H * 0.3);
    s.put("survivor2_move_3.png", W * 0.5 - 50, H * 0.3 - 50);
    s.put("survivor4_move_5.png", W * 0.5 + 50, H * 0.3 - 50);
    s.put("fire_1.png", W * 0.5, H * 0.3 + 50);
    s.put("bullet_1.png", W * 0.5, H * 0.3 + 100);
    s.put("gold_3.png", 120, H * 0.4);
    s.put("star_2.png", 520, H * 0.42);
    s.put("helicopter_1.png", 480, H * 0.25);
    // Heads-up display.
    const double cw = s.w("role_icon_bg.png"), ch = s.h("role_icon_bg.png");
    // Leaves 0.3 of the frame's width free at the left of the screen and 0.1 of its height at the
    // top.
    const double cx = cw * 0.8, cy = H - ch * 0.6;
    s.put("role_icon_bg.png", cx, cy);
    s.put("role_icon_1.png", cx, cy);
    const double lw = s.w("role_life_bg.png"), lh = s.h("role_life_bg.png");
    // The width terms cancel, so the bar is centred on the frame; its centre lies a fifth of the
    // frame's height above the lower edge.
    const double lx = cx - cw * 0.5 + cw * 0.5, ly = cy - ch * 0.5 + ch * 0.2;
    s.put("role_life_bg.png", lx, ly);
    // The bar is divided into eight slots, and each icon is scaled in width to fill one. With a
    // bar 160 wide the step is 20 and the first icon is centred at lx - 80 + 10; six icons leave
    // the last two slots empty.
    const double step = lw / 8, sw = s.w("role_life_icon.png");
    for (int i = 0; i < 6; ++i)
        s.put("role_life_icon.png", lx - lw * 0.5 + sw / 2 * (step / sw) + i * step, ly, step / sw, 1);
    (void)lh;
    s.put("squad_1.png", W - 100, 200);
    s.put("btn_special_1.png", W - 100, 100, 0.6, 0.6);
    s.put("btn_special_front.png", W - 100, 100, 0.6, 0.6);
    s.put("coin_icon.png", W - 100, H - 50, 2, 2);
    s.text("120", W - 70, H - 50, 36, pal::white, 0);
    s.put("star_icon.png", W - 100, H - 100, 2, 2);
    s.text("7", W - 70, H - 100, 36, pal::white, 0);
    s.put("btn_pasue.png", W * 0.5, H - s.h("btn_pasue.png") * 0.5);
    s.put("right_banner.png", W - 20, H * 0.5);
    // Measured from the side banner's lower edge, 40 points up, so it follows the banner's height.
    s.put("head_icon_right.png", W - 20, H * 0.5 - s.h("right_banner.png") * 0.5 + 40);
    return s.save(path);
}

} // namespace

bool writePreviews(const AssetSet& set, const std::string& dir) {
    bool ok = true;
    for (int h : {960, 1138}) {
        const std::string size = "640x" + std::to_string(h);
        // The call stands before `&& ok` so that each screen is still drawn after an earlier one
        // has failed. Cairo does not create directories, so dir must already exist.
        ok = shop(set, h, dir + "/shop-" + size + ".png") && ok;
        ok = achievements(set, h, dir + "/achievements-" + size + ".png") && ok;
        ok = results(set, h, dir + "/results-" + size + ".png") && ok;
        ok = battle(set, h, dir + "/battle-" + size + ".png") && ok;
    }
    return ok;
}

} // namespace assetgen
