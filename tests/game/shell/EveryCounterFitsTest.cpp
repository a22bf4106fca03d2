// Every screen and overlay at every canvas shape the game allows, with every counter it shows (the saved
// coins and stars, the run's coins and stars, the six results totals) at values up to the save's limit:
// each label lies inside the picture it sits on and inside the canvas, and no control covers another
// control or a label more than it does at the design's own 640 x 960 with nothing counted.
#include "support/GameFixture.h"

#include "battle/BattleScene.h"
#include "menus/EndUiScene.h"
#include "menus/FirstPage.h"
#include "menus/UpgradePage.h"
#include "scene/NodeDump.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace {

using menutest::GameFixture;
using nlohmann::json;

struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // How deep two boxes run into each other: the smaller of the overlap's sides, 0 when apart.
    double depthInto(const Box& o) const {
        const double w = std::min(x1, o.x1) - std::max(x0, o.x0), h = std::min(y1, o.y1) - std::max(y0, o.y0);
        return w > 0 && h > 0 ? std::min(w, h) : 0;
    }
    bool holds(const Box& o, double slack) const {
        return o.x0 >= x0 - slack && o.y0 >= y0 - slack && o.x1 <= x1 + slack && o.y1 <= y1 + slack;
    }
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "[" << b.x0 << "," << b.y0 << " .. " << b.x1 << "," << b.y1 << "]";
}

// What a player sees of one node: where it is, whether it shows, and the picture it sits on.
struct Seen {
    std::string key; // names, titles or pictures from the root, the same at every shape and value
    std::string type, image, text;
    Box box;
    bool shown = false;
    bool onField = false; // a battlefield actor or part of one: it moves with play, not with the layout
    int order = 0;        // drawing order
    int picture = -1;     // the nearest ancestor that draws a picture (a sprite or a button), -1: none
    std::vector<int> ancestors;
    bool control() const { return type == "Button" || key.find("/specialSkillTimer") != std::string::npos; }
};

// A node's name, else its text, else its picture, else its type.
std::string labelOf(const json& n) {
    for (const char* field : {"name", "text", "image"})
        if (n.contains(field) && !n[field].get<std::string>().empty()) return n[field];
    return n["type"];
}

// The scene dump's tree, flattened in drawing order with each node's box on the canvas.
std::vector<Seen> look(const json& root) {
    std::vector<Seen> all;
    int order = 0;
    // Parent's transform as (a, b, c, d, tx, ty): x' = a x + c y + tx, y' = b x + d y + ty.
    using M = std::array<double, 6>;
    std::function<void(const json&, const M&, const std::string&, bool, bool, int, std::vector<int>)> walk =
        [&](const json& n, const M& p, const std::string& path, bool shown, bool onField, int picture,
            std::vector<int> ancestors) {
            const double r = -n["rotation"].get<double>() * M_PI / 180.0;
            const double sx = n["scale"][0], sy = n["scale"][1], w = n["size"][0], h = n["size"][1];
            const double ax = n["anchor"][0].get<double>() * w, ay = n["anchor"][1].get<double>() * h;
            const double a = std::cos(r) * sx, b = std::sin(r) * sx, c = -std::sin(r) * sy,
                         d = std::cos(r) * sy;
            const double tx = n["pos"][0].get<double>() - (a * ax + c * ay);
            const double ty = n["pos"][1].get<double>() - (b * ax + d * ay);
            const M m = {p[0] * a + p[2] * b, p[1] * a + p[3] * b,          p[0] * c + p[2] * d,
                         p[1] * c + p[3] * d, p[0] * tx + p[2] * ty + p[4], p[1] * tx + p[3] * ty + p[5]};
            Seen s;
            s.type = n["type"];
            s.image = n.value("image", "");
            s.text = n.value("text", "");
            s.key = path;
            s.shown = shown && n["visible"].get<bool>() && n["opacity"].get<int>() > 0;
            s.onField = onField || (s.type.size() > 6 && s.type.substr(s.type.size() - 6) == "Object") ||
                        s.type == "Coin";
            s.box = {1e9, 1e9, -1e9, -1e9};
            for (auto [x, y] : {std::pair{0.0, 0.0}, {w, 0.0}, {w, h}, {0.0, h}}) {
                const double X = m[0] * x + m[2] * y + m[4], Y = m[1] * x + m[3] * y + m[5];
                s.box = {std::min(s.box.x0, X), std::min(s.box.y0, Y), std::max(s.box.x1, X),
                         std::max(s.box.y1, Y)};
            }
            s.picture = picture;
            s.ancestors = ancestors;
            // Children come in drawing order; those with negative z draw before the node itself.
            const int self = static_cast<int>(all.size());
            all.push_back(s);
            const bool drawsPicture = (s.type == "Sprite" && !s.image.empty()) || s.type == "Button";
            ancestors.push_back(self);
            // Siblings that look alike are told apart by their order.
            std::map<std::string, int> alike;
            std::vector<std::string> keys;
            for (const json& child : n["children"]) {
                const std::string label = labelOf(child);
                keys.push_back(path + "/" + label + "#" + std::to_string(alike[label]++));
            }
            auto down = [&](bool negative) {
                size_t k = 0;
                for (const json& child : n["children"]) {
                    const std::string& key = keys[k++];
                    if ((child["z"].get<int>() < 0) == negative)
                        walk(child, m, key, all[static_cast<size_t>(self)].shown,
                             all[static_cast<size_t>(self)].onField, drawsPicture ? self : picture,
                             ancestors);
                }
            };
            down(true);
            all[static_cast<size_t>(self)].order = order++;
            down(false);
        };
    walk(root, {1, 0, 0, 1, 0, 0}, labelOf(root), true, false, -1, {});
    return all;
}

// Full-screen pictures that hide whatever was drawn before them.
bool opaqueBackdrop(const Seen& s) {
    return s.image == "upgradeui/mainbg.png" || s.image == "upgradeui/bg_in_1.png" || s.image == "bg_1.jpg";
}

bool related(const Seen& a, int ai, const Seen& b, int bi) {
    return std::find(a.ancestors.begin(), a.ancestors.end(), bi) != a.ancestors.end() ||
           std::find(b.ancestors.begin(), b.ancestors.end(), ai) != b.ancestors.end();
}

// The nodes a player sees on the layout: shown, drawing something, not a battlefield actor and not
// covered by a full-screen picture drawn after them.
std::vector<int> visibleOnLayout(const std::vector<Seen>& all) {
    std::vector<int> out;
    for (size_t i = 0; i < all.size(); ++i) {
        const Seen& s = all[i];
        const bool draws =
            s.box.x1 > s.box.x0 && s.box.y1 > s.box.y0 &&
            (s.type == "Button" || s.type == "ProgressTimer" || (s.type == "Sprite" && !s.image.empty()) ||
             (s.type == "Label" && !s.text.empty()));
        if (!s.shown || !draws || s.onField || opaqueBackdrop(s)) continue;
        bool covered = false;
        for (size_t j = 0; j < all.size() && !covered; ++j)
            covered = all[j].shown && opaqueBackdrop(all[j]) && all[j].order > s.order &&
                      all[j].box.holds(s.box, 0) &&
                      !related(s, static_cast<int>(i), all[j], static_cast<int>(j));
        if (!covered) out.push_back(static_cast<int>(i));
    }
    return out;
}

// How deep each control runs into every other control and label it is not part of.
std::map<std::pair<std::string, std::string>, double> depths(const std::vector<Seen>& all) {
    std::map<std::pair<std::string, std::string>, double> out;
    const std::vector<int> seen = visibleOnLayout(all);
    for (int ci : seen) {
        const Seen& c = all[static_cast<size_t>(ci)];
        if (!c.control()) continue;
        for (int oi : seen) {
            const Seen& o = all[static_cast<size_t>(oi)];
            if (oi == ci || !(o.control() || o.type == "Label") || related(c, ci, o, oi)) continue;
            if (const double d = c.box.depthInto(o.box); d > 0) out[{c.key, o.key}] = d;
        }
    }
    return out;
}

constexpr int32_t kLimit = 2147483647;

struct Shape {
    const char* name;
    eng::Size device;
};

void PrintTo(const Shape& shape, std::ostream* out) {
    *out << shape.name;
}

class EveryCounterFits : public GameFixture, public testing::WithParamInterface<Shape> {
protected:
    // One screen or overlay, built with every counter at `value`, as the scene dump sees it.
    json build(const std::string& screen, int32_t value) {
        eng::Director* director = eng::Director::getInstance();
        DateSave::money = value;
        DateSave::starNumber = value;
        DateSave::saveData();
        if (screen == "menu" || screen == "achievements") {
            director->replaceScene(FirstPage::createFirstPageScene());
            tick();
            if (screen == "achievements") static_cast<FirstPage*>(screenLayer())->addAchievementPage();
        } else if (screen.rfind("shop", 0) == 0) {
            director->replaceScene(UpgradePage::createUpgradePage());
            tick();
            auto* page = static_cast<UpgradePage*>(screenLayer());
            const int tab = screen.back() - '0';
            using Tab = void (UpgradePage::*)(eng::Ref*, eng::Button::TouchEventType, eng::Button*);
            const Tab tabs[] = {&UpgradePage::btnTop_1_Callback, &UpgradePage::btnTop_2_Callback,
                                &UpgradePage::btnTop_3_Callback, &UpgradePage::btnTop_4_Callback};
            (page->*tabs[tab - 1])(nullptr, eng::Button::TouchEventType::ENDED, nullptr);
        } else {
            director->replaceScene(BattleScene::createBattleScene());
            tick();
            auto* battle = static_cast<BattleScene*>(screenLayer());
            battle->coinsCollected = battle->starsCollected = value;
            battle->coinCountLabel->setString(std::to_string(value));
            battle->starCountLabel->setString(std::to_string(value));
            if (screen == "pause")
                battle->btnPasueInGameCallback(nullptr, eng::Button::TouchEventType::ENDED);
            if (screen == "results") {
                battle->frameCounter = battle->zombiesKilled = value;
                battle->survivorsGathered = battle->largestSquad = value;
                battle->AddEndUi();
                // The count-up's end, at once: the totals as they read when it has finished.
                endUi->shownTotals = endUi->targetTotals;
            }
        }
        tick();
        return eng::dumpNodeTree(scene());
    }
};

const char* const kScreens[] = {"menu",  "achievements", "shop1", "shop2",  "shop3",
                                "shop4", "battle",       "pause", "results"};
const int32_t kValues[] = {0, 9, 9999, 1234567, kLimit};

TEST_P(EveryCounterFits, EachLabelInsideItsPictureAndTheCanvasAndNoControlCoversMoreThanAtTheDesignSize) {
    // The design's own shape with nothing counted is the measure of what may overlap.
    launch({640, 960});
    std::map<std::string, std::map<std::pair<std::string, std::string>, double>> allowed;
    for (const char* screen : kScreens)
        allowed[screen] = depths(look(build(screen, 0)));
    dropScreens();
    app.reset();

    launch(GetParam().device);
    const eng::Size visible = eng::Director::getInstance()->getVisibleSize();
    const Box canvas{0, 0, visible.width, visible.height};
    for (const char* screen : kScreens)
        for (const int32_t value : kValues) {
            SCOPED_TRACE(testing::Message() << screen << " with counters at " << value);
            const std::vector<Seen> all = look(build(screen, value));
            int counters = 0;
            for (int i : visibleOnLayout(all)) {
                const Seen& s = all[static_cast<size_t>(i)];
                if (s.type != "Label") continue;
                if (s.text == std::to_string(value)) ++counters;
                // The box runs from the face's descent to its ascent: 2 units of it may hang past the
                // picture's edge where the text sits low on it (the shop's prices).
                EXPECT_TRUE(canvas.holds(s.box, 0.5)) << s.key << " \"" << s.text << "\" at " << s.box;
                if (s.picture >= 0) {
                    const Seen& under = all[static_cast<size_t>(s.picture)];
                    EXPECT_TRUE(under.box.holds(s.box, 2)) << s.key << " \"" << s.text << "\" at " << s.box
                                                           << " leaves " << under.key << " at " << under.box;
                }
            }
            // The saved coins on the menu and in the shop (the achievements page hides the menu's), the
            // run's coins and stars in a battle, and the six totals over them on the results panel.
            const std::map<std::string, int> shows = {{"menu", 1},   {"achievements", 0}, {"shop1", 1},
                                                      {"shop2", 1},  {"shop3", 1},        {"shop4", 1},
                                                      {"battle", 2}, {"pause", 2},        {"results", 8}};
            EXPECT_GE(counters, shows.at(screen)) << "counters showing their values";
            for (const auto& [pair, depth] : depths(all)) {
                const auto it = allowed[screen].find(pair);
                const double base = it == allowed[screen].end() ? 0 : it->second;
                EXPECT_LE(depth, base + 0.5) << pair.first << " covers " << pair.second << " by " << depth
                                             << " (at 640x960: " << base << ")";
            }
        }
}

// The shapes players bring, the narrowest and widest canvases the game allows, and frames beyond them.
INSTANTIATE_TEST_SUITE_P(Shapes, EveryCounterFits,
                         testing::Values(Shape{"640x960", {640, 960}}, Shape{"720x1280", {720, 1280}},
                                         Shape{"1080x2400", {1080, 2400}}, Shape{"1170x2532", {1170, 2532}},
                                         Shape{"1440x3200", {1440, 3200}}, Shape{"1536x2048", {1536, 2048}},
                                         Shape{"narrowest_9x21", {900, 2100}},
                                         Shape{"widest_2x3", {1200, 1800}}, Shape{"wider_3x4", {768, 1024}},
                                         Shape{"landscape", {1920, 1080}}, Shape{"taller_1x3", {600, 1800}}),
                         [](const testing::TestParamInfo<Shape>& shape) {
                             return std::string(shape.param.name);
                         });

} // namespace
