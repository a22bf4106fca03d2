// Every screen at every phone and tablet shape the game is laid out for, through the real program: the
// menu, the achievements page, the four shop tabs, a battle with its heads-up display, the pause panel and
// the results panel, each as a screenshot and a scene dump. From the dumps: no visible control overlaps
// anything at a shape that it does not overlap at 640 x 960, and the backdrops and dims cover the visible
// area. The screenshots go to build/res-shapes/ and, side by side, to the contact sheet build/res-shapes.png
// (a row per shape, in the order below; a column per screen).
#include "Harness.h"

#include "shell/GameApplication.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// 3:4 (a 2:3 canvas between bands), 2:3, 9:16, 9:19.5, 9:20 twice, 3:4 again at tablet density.
const std::vector<std::string> kShapes = {"768x1024",  "640x960",   "720x1280", "1080x2340",
                                          "1080x2400", "1440x3200", "1536x2048"};
const std::string kBase = "640x960";
const std::vector<std::string> kScreens = {"menu",  "achievements", "shop1", "shop2",  "shop3",
                                           "shop4", "battle",       "pause", "results"};

const fs::path kOut = SQUADRUN_BUILD_DIR "/res-shapes";

struct Shape {
    int w = 0, h = 0;
    int visibleH = 0; // design units: the fixed-width rule on the canvas (at most 2:3 wide)
};

Shape shapeOf(const std::string& device) {
    Shape s;
    std::sscanf(device.c_str(), "%dx%d", &s.w, &s.h);
    const double canvasW = std::min(static_cast<double>(s.w), std::floor(s.h * 2.0 / 3.0 + 1e-6));
    s.visibleH = static_cast<int>(std::ceil(static_cast<double>(s.h) / (canvasW / 640.0) - 1e-4));
    return s;
}

std::string shot(const std::string& screen, const std::string& device) {
    return (kOut / (screen + "-" + device + ".png")).string();
}
std::string dump(const std::string& screen, const std::string& device) {
    return (kOut / (screen + "-" + device + ".json")).string();
}

// One run of the program with an input script; false when it did not end with status 0.
bool runScript(const std::string& device, const std::string& tag, const std::vector<std::string>& lines,
               int frames) {
    const fs::path script = kOut / (tag + "-" + device + ".txt");
    std::ofstream(script) << [&] {
        std::string text;
        for (const auto& l : lines)
            text += l + "\n";
        return text;
    }();
    const fs::path save = kOut / ("save-" + tag + "-" + device);
    fs::remove_all(save);
    const std::string framesText = std::to_string(frames), saveText = save.string(),
                      scriptText = script.string();
    const char* argv[] = {"squadrun", "--headless",      "--frames",   framesText.c_str(),
                          "--device", device.c_str(),    "--clock",    "1700000000",
                          "--res",    SQUADRUN_RES_DIR,  "--save-dir", saveText.c_str(),
                          "--input",  scriptText.c_str()};
    return app::runMain(static_cast<int>(std::size(argv)), argv,
                        [] { return std::make_unique<GameApplication>(); }) == 0;
}

// Screenshots and scene dumps of every screen at one shape: three runs (the screens outside the battle, a
// battle and its pause panel, a battle played until the captain falls).
void capture(const std::string& device) {
    const double H = shapeOf(device).visibleH;
    auto at = [](double v) { return std::to_string(static_cast<int>(std::lround(v))); };
    auto both = [&](std::vector<std::string>& lines, int tick, const std::string& screen) {
        lines.push_back(std::to_string(tick) + " screenshot " + shot(screen, device));
        lines.push_back(std::to_string(tick) + " dump-scene " + dump(screen, device));
    };
    std::vector<std::string> menus;
    both(menus, 3, "menu");
    menus.push_back("4 tap 320 " + at(H * 0.6)); // ACHIEVEMENT
    both(menus, 8, "achievements");
    menus.push_back("9 tap 448 100");             // CLOSE
    menus.push_back("12 tap 320 " + at(H * 0.7)); // UPGRADE, then the 1 s wipe
    both(menus, 60, "shop1");
    const int tabX[] = {240, 400, 560};
    for (int k = 2; k <= 4; ++k) {
        menus.push_back(std::to_string(56 + k * 4) + " tap " + std::to_string(tabX[k - 2]) + " " +
                        at(H - 20));
        both(menus, 58 + k * 4, "shop" + std::to_string(k));
    }
    ASSERT_TRUE(runScript(device, "menus", menus, 75)) << device;

    std::vector<std::string> battle = {"3 tap 320 " + at(H * 0.8)}; // PLAY
    both(battle, 300, "battle");
    battle.push_back("301 tap 320 " + at(H - 20)); // the pause button, top centre
    both(battle, 305, "pause");
    ASSERT_TRUE(runScript(device, "battle", battle, 306)) << device;

    // Standing still, the captain has fallen well before tick 3200 at every shape (the clock is fixed).
    std::vector<std::string> results = {"3 tap 320 " + at(H * 0.8)};
    both(results, 3200, "results");
    ASSERT_TRUE(runScript(device, "results", results, 3201)) << device;
}

struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool overlaps(const Box& o) const {
        return std::min(x1, o.x1) - std::max(x0, o.x0) > 0.01 &&
               std::min(y1, o.y1) - std::max(y0, o.y0) > 0.01;
    }
    bool covers(const Box& o) const { return x0 <= o.x0 && y0 <= o.y0 && x1 >= o.x1 && y1 >= o.y1; }
};

struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Affine then(const Affine& local) const { // this · local
        return {a * local.a + c * local.b,        b * local.a + d * local.b,
                a * local.c + c * local.d,        b * local.c + d * local.d,
                a * local.tx + c * local.ty + tx, b * local.tx + d * local.ty + ty};
    }
    std::pair<double, double> apply(double x, double y) const {
        return {a * x + c * y + tx, b * x + d * y + ty};
    }
};

// The pictures that fill the screen behind everything else; the opaque ones hide what they are drawn over.
const std::set<std::string> kBackdrops = {"upgradeui/mainbg.png", "upgradeui/bg_in_1.png", "endbg.png",
                                          "bg_1.jpg"};
const std::set<std::string> kOpaqueBackdrops = {"upgradeui/mainbg.png", "upgradeui/bg_in_1.png", "bg_1.jpg"};

struct Item {
    std::string key; // the node's place in the tree, the same at every shape
    std::string type;
    std::string image;
    Box box;
    int drawIndex = 0;
    bool shown = false;   // visible itself and through every parent, not transparent
    bool onField = false; // part of a battlefield actor: moves with play, not with the layout
    bool content = false; // draws something (a picture, text, a button)
    std::vector<std::string> ancestors;
};

// Every node of a scene dump with its box on screen, in drawing order.
std::vector<Item> flatten(const json& root) {
    std::vector<Item> items;
    int order = 0;
    std::map<std::string, int> seen; // label path -> siblings with it so far
    struct Frame {
        const json* node;
        Affine parent;
        std::string parentKey;
        bool shown;
        bool onField;
        std::vector<std::string> ancestors;
    };
    std::function<void(const Frame&)> visit = [&](const Frame& f) {
        const json& n = *f.node;
        auto num = [&](const char* k, int i) { return n[k][i].get<double>(); };
        const double rot = -n["rotation"].get<double>() * M_PI / 180.0;
        const double cs = std::cos(rot), sn = std::sin(rot);
        const double sx = num("scale", 0), sy = num("scale", 1);
        const double apx = num("anchor", 0) * num("size", 0), apy = num("anchor", 1) * num("size", 1);
        Affine local{cs * sx, sn * sx, -sn * sy, cs * sy, 0, 0};
        local.tx = num("pos", 0) - (local.a * apx + local.c * apy);
        local.ty = num("pos", 1) - (local.b * apx + local.d * apy);
        const Affine world = f.parent.then(local);
        Item it;
        it.type = n["type"].get<std::string>();
        it.image = n.value("image", "");
        const std::string label = !n["name"].get<std::string>().empty() ? n["name"].get<std::string>()
                                  : n.contains("text") && !n["text"].get<std::string>().empty()
                                      ? n["text"].get<std::string>()
                                  : !it.image.empty() ? it.image
                                                      : it.type;
        it.shown = f.shown && n["visible"].get<bool>() && n["opacity"].get<int>() > 0;
        it.onField = f.onField ||
                     (it.type.size() > 6 && it.type.compare(it.type.size() - 6, 6, "Object") == 0) ||
                     it.type == "Coin";
        const double w = num("size", 0), h = num("size", 1);
        double xs[4], ys[4];
        const double cx[4] = {0, w, w, 0}, cy[4] = {0, 0, h, h};
        for (int k = 0; k < 4; ++k)
            std::tie(xs[k], ys[k]) = world.apply(cx[k], cy[k]);
        it.box = {*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
                  *std::max_element(ys, ys + 4)};
        it.content = w > 0 && h > 0 &&
                     (it.type == "Button" || it.type == "ProgressTimer" ||
                      (it.type == "Sprite" && !it.image.empty()) ||
                      (it.type == "Label" && !n["text"].get<std::string>().empty()));
        it.ancestors = f.ancestors;
        // Siblings with the same label are told apart by their order.
        const std::string base = f.parentKey + "/" + label;
        it.key = base + "#" + std::to_string(seen[base]++);
        std::vector<std::string> chain = f.ancestors;
        chain.push_back(it.key);
        const json& children = n["children"];
        auto down = [&](bool negative) {
            for (const json& c : children)
                if ((c["z"].get<int>() < 0) == negative)
                    visit({&c, world, it.key, it.shown, it.onField, chain});
        };
        down(true); // under the node's own picture
        it.drawIndex = order++;
        items.push_back(it);
        down(false);
    };
    visit({&root, Affine{}, "", true, false, {}});
    return items;
}

json load(const std::string& path) {
    std::ifstream in(path);
    return json::parse(in);
}

// An opaque backdrop drawn later and covering the item hides it.
bool hidden(const Item& it, const std::vector<Item>& all) {
    for (const Item& o : all)
        if (o.shown && o.drawIndex > it.drawIndex && kOpaqueBackdrops.count(o.image) &&
            o.box.covers(it.box) &&
            std::find(o.ancestors.begin(), o.ancestors.end(), it.key) == o.ancestors.end())
            return true;
    return false;
}

// (control, other) for every visible control and every visible thing it overlaps, bar its own parts and
// parents, the backdrops and the battlefield's moving actors.
std::set<std::pair<std::string, std::string>> overlaps(const std::vector<Item>& all) {
    std::set<std::pair<std::string, std::string>> out;
    auto visible = [&](const Item& it) { return it.shown && it.content && !it.onField && !hidden(it, all); };
    for (const Item& c : all) {
        // The buttons, and the battle's special-skill ring, which the battle's touch handler serves.
        const bool control = c.type == "Button" || c.key.find("/specialSkillTimer#") != std::string::npos;
        if (!control || !visible(c)) continue;
        for (const Item& o : all) {
            if (&o == &c || !visible(o) || kBackdrops.count(o.image)) continue;
            const bool related =
                std::find(o.ancestors.begin(), o.ancestors.end(), c.key) != o.ancestors.end() ||
                std::find(c.ancestors.begin(), c.ancestors.end(), o.key) != c.ancestors.end();
            if (!related && c.box.overlaps(o.box)) out.insert({c.key, o.key});
        }
    }
    return out;
}

class ScreenShapes : public testing::Test {
protected:
    static void SetUpTestSuite() {
        fs::remove_all(kOut);
        fs::create_directories(kOut);
        for (const auto& device : kShapes)
            capture(device);
    }
};

TEST_F(ScreenShapes, EveryScreenIsCapturedAtEveryShape) {
    for (const auto& device : kShapes)
        for (const auto& screen : kScreens) {
            EXPECT_TRUE(fs::exists(shot(screen, device))) << screen << " " << device;
            ASSERT_TRUE(fs::exists(dump(screen, device))) << screen << " " << device;
        }
    // Each run reached the screen it was meant to.
    for (const auto& device : kShapes) {
        // A node shown on the screen with that name, title or picture.
        auto has = [&](const std::string& screen, const std::string& what) {
            for (const Item& it : flatten(load(dump(screen, device))["root"]))
                if (it.shown && (it.image == what || it.key.find("/" + what + "#") != std::string::npos))
                    return true;
            return false;
        };
        EXPECT_TRUE(has("menu", "PLAY")) << device;
        EXPECT_TRUE(has("achievements", "upgradeui/achievement_23.png")) << device;
        EXPECT_TRUE(has("shop1", "upgradeui/icon_tool_6.png")) << device;
        EXPECT_TRUE(has("shop2", "upgradeui/icon_support_5.png")) << device;
        EXPECT_TRUE(has("shop3", "upgradeui/icon_role_5.png")) << device;
        EXPECT_TRUE(has("shop4", "upgradeui/icon_hero_5.png")) << device;
        EXPECT_TRUE(has("battle", "pauseButton")) << device;
        EXPECT_TRUE(has("pause", "resumeButton")) << device;
        EXPECT_TRUE(has("results", "retryButton")) << device;
    }
}

TEST_F(ScreenShapes, NoControlOverlapsAnythingItDoesNotOverlapAt640x960) {
    for (const auto& screen : kScreens) {
        const auto base = overlaps(flatten(load(dump(screen, kBase))["root"]));
        for (const auto& device : kShapes) {
            if (device == kBase) continue;
            for (const auto& pair : overlaps(flatten(load(dump(screen, device))["root"])))
                EXPECT_TRUE(base.count(pair))
                    << screen << " at " << device << ": " << pair.first << " overlaps " << pair.second;
        }
    }
}

TEST_F(ScreenShapes, BackdropsAndDimsCoverTheVisibleArea) {
    for (const auto& device : kShapes) {
        const Box screenBox{0, 0, 640, static_cast<double>(shapeOf(device).visibleH)};
        for (const auto& screen : kScreens) {
            SCOPED_TRACE(screen + " at " + device);
            int backdrops = 0;
            std::vector<Box> tiles;
            for (const Item& it : flatten(load(dump(screen, device))["root"])) {
                if (!it.shown || !kBackdrops.count(it.image)) continue;
                ++backdrops;
                if (it.image == "bg_1.jpg")
                    tiles.push_back(it.box);
                else
                    EXPECT_TRUE(it.box.covers(screenBox))
                        << it.key << " spans " << it.box.x0 << "," << it.box.y0 << " .. " << it.box.x1 << ","
                        << it.box.y1;
            }
            EXPECT_GT(backdrops, 0);
            if (tiles.empty()) continue;
            // The ground is two stacked tiles: together they reach from the bottom edge to the top.
            std::sort(tiles.begin(), tiles.end(), [](const Box& a, const Box& b) { return a.y0 < b.y0; });
            double reach = screenBox.y0;
            for (const Box& t : tiles) {
                EXPECT_LE(t.x0, 0);
                EXPECT_GE(t.x1, 640);
                if (t.y0 <= reach) reach = std::max(reach, t.y1);
            }
            EXPECT_LE(tiles.front().y0, screenBox.y0);
            EXPECT_GE(reach, screenBox.y1);
        }
    }
}

// The shop's labels fit the pictures they sit on, on every tab at every shape: a description in at most
// two lines inside its banner (so it clears the price below it), the level on its icon, the price on its
// banner.
TEST_F(ScreenShapes, ShopLabelsFitTheirRows) {
    for (const auto& device : kShapes)
        for (const char* screen : {"shop1", "shop2", "shop3", "shop4"}) {
            SCOPED_TRACE(std::string(screen) + " at " + device);
            std::map<std::string, const Item*> byKey;
            const std::vector<Item> all = flatten(load(dump(screen, device))["root"]);
            for (const Item& it : all)
                byKey[it.key] = &it;
            auto parentOf = [&](const Item& it) { return byKey.at(it.ancestors.back()); };
            int rows = 0;
            for (const Item& it : all) {
                if (!it.shown) continue;
                if (it.key.find("/rowDescLabels[") != std::string::npos) {
                    ++rows;
                    // Lines of 24 at size 20, each grown by the invisible outline of 1 on either side.
                    EXPECT_LE(it.box.y1 - it.box.y0, 2 * 26 + 0.5) << it.key << ": more than two lines";
                    const Box& banner = parentOf(it)->box;
                    EXPECT_TRUE(banner.covers(it.box)) << it.key;
                }
                if (it.key.find("/rowLevelLabels[") != std::string::npos) {
                    EXPECT_TRUE(parentOf(it)->box.covers(it.box)) << it.key << " is wider than its icon";
                }
                if (it.key.find("/rowPriceLabels[") != std::string::npos) {
                    // Its box reaches the face's descent (and the outline) below the digits, which have none.
                    const Box& banner = parentOf(it)->box;
                    EXPECT_GE(it.box.y0, banner.y0 - 2) << it.key;
                    EXPECT_LE(it.box.x1, banner.x1) << it.key;
                }
            }
            EXPECT_GE(rows, 5);
        }
}

// The contact sheet: every screenshot shrunk to one height, a row per shape, a column per screen.
TEST_F(ScreenShapes, ContactSheetOfEveryScreenAtEveryShape) {
    constexpr int cellH = 400, gap = 8;
    constexpr int cellW = cellH * 3 / 4; // the widest frame, 3:4 (its canvas 2:3 between bands)
    const int sheetW = static_cast<int>(kScreens.size()) * (cellW + gap) + gap;
    const int sheetH = static_cast<int>(kShapes.size()) * (cellH + gap) + gap;
    std::vector<unsigned char> sheet(static_cast<size_t>(sheetW) * static_cast<size_t>(sheetH) * 3, 48);
    for (size_t r = 0; r < kShapes.size(); ++r)
        for (size_t c = 0; c < kScreens.size(); ++c) {
            int w = 0, h = 0, n = 0;
            unsigned char* px = stbi_load(shot(kScreens[c], kShapes[r]).c_str(), &w, &h, &n, 3);
            ASSERT_NE(px, nullptr) << kScreens[c] << " " << kShapes[r];
            EXPECT_EQ(std::to_string(w) + "x" + std::to_string(h), kShapes[r]);
            // Each cell pixel is the mean of the screenshot pixels it covers.
            const double s = static_cast<double>(cellH) / h;
            const int tw = std::min(cellW, static_cast<int>(w * s));
            const int ox = gap + static_cast<int>(c) * (cellW + gap) + (cellW - tw) / 2;
            const int oy = gap + static_cast<int>(r) * (cellH + gap);
            for (int y = 0; y < cellH; ++y) {
                const int y0 = static_cast<int>(y / s),
                          y1 = std::max(y0 + 1, std::min(h, static_cast<int>((y + 1) / s)));
                for (int x = 0; x < tw; ++x) {
                    const int x0 = static_cast<int>(x / s),
                              x1 = std::max(x0 + 1, std::min(w, static_cast<int>((x + 1) / s)));
                    long sum[3] = {0, 0, 0}, count = 0;
                    for (int yy = y0; yy < y1; ++yy)
                        for (int xx = x0; xx < x1; ++xx, ++count)
                            for (int k = 0; k < 3; ++k)
                                sum[k] += px[(static_cast<size_t>(yy) * static_cast<size_t>(w) +
                                              static_cast<size_t>(xx)) *
                                                 3 +
                                             static_cast<size_t>(k)];
                    for (int k = 0; k < 3; ++k)
                        sheet[(static_cast<size_t>(oy + y) * static_cast<size_t>(sheetW) +
                               static_cast<size_t>(ox + x)) *
                                  3 +
                              static_cast<size_t>(k)] =
                            static_cast<unsigned char>(sum[k] / std::max(count, 1L));
                }
            }
            stbi_image_free(px);
        }
    const std::string path = SQUADRUN_BUILD_DIR "/res-shapes.png";
    ASSERT_NE(stbi_write_png(path.c_str(), sheetW, sheetH, 3, sheet.data(), sheetW * 3), 0) << path;
}

} // namespace
