#include "Autoplay.h"

#include "SceneQuery.h"

#include "flow/Screens.h"

#include "director/Director.h"
#include "scene/ProgressTimer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace app {

namespace {

using Kind = ScriptCommand::Kind;

// How the bot weighs what it sees. Distances are design units, times ticks.
constexpr double kLookAhead = 45;     // ticks of projectile flight it foresees
constexpr double kHitRadius = 36;     // a projectile this close to the captain's centre is a hit
constexpr double kGainWeight = 60;    // pull of a coin, pickup or survivor
constexpr double kHomeWeight = 0.004; // pull of the lower middle of the field
constexpr double kHomeY = 0.12;       // of the visible height
// The squad fires straight up: standing under a zombie (within about kAimWidth) is shooting at it.
constexpr double kAimWeight = 8;
constexpr double kAimWidth = 40;
constexpr double kStepLength = 70;    // how far ahead of the captain the finger leads him
constexpr double kCaptainSpeed = 5;   // design units a tick the bot expects him to walk (the slowest)
constexpr double kTopOfWalk = 0.45;   // of the visible height: the captain stays below it
constexpr double kBottomOfWalk = 110; // ... and above the bottom row of buttons
constexpr double kSideMargin = 125;   // the captain is held 120 from either side
constexpr int kDirections = 24;

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The centre of the node's picture: its child named `part`, or the node itself.
bool centreOf(eng::Node* node, const char* part, double& x, double& y) {
    eng::Node* body = node->getChildByName(part);
    if (!body) return false;
    const eng::Rect box = worldBox(body);
    x = box.getMidX();
    y = box.getMidY();
    return std::isfinite(x) && std::isfinite(y);
}

std::string imageOf(eng::Node* node, const char* part) {
    auto* sprite = dynamic_cast<eng::Sprite*>(node->getChildByName(part));
    return sprite ? sprite->getImageName() : std::string();
}

eng::Node* overlayOf(eng::Node* battle) {
    for (eng::Node* child : battle->getChildren())
        if (child->typeName() == "EndUiScene") return child;
    return nullptr;
}

eng::Button* buttonTitled(eng::Node* under, const std::string& title) {
    std::vector<eng::Button*> buttons;
    collectButtons(under, buttons);
    for (eng::Button* b : buttons)
        if (b->getTitleText() == title && shownOnScreen(b)) return b;
    return nullptr;
}

bool inside(const eng::Rect& r, double x, double y, double margin) {
    return x >= r.origin.x - margin && x <= r.getMaxX() + margin && y >= r.origin.y - margin &&
           y <= r.getMaxY() + margin;
}

} // namespace

Autoplay::Where Autoplay::where() const {
    if (eng::Director::getInstance()->isInTransition()) return Where::Other;
    eng::Node* layer = flow::runningScreenLayer();
    if (!layer) return Where::Other;
    const std::string type = layer->typeName();
    if (type == "FirstPage")
        return layer->getChildByName("achievementPage") ? Where::Achievements : Where::Menu;
    if (type == "UpgradePage") return Where::Shop;
    if (type != "BattleScene") return Where::Other;
    eng::Node* overlay = overlayOf(layer);
    if (!overlay) return Where::Battle;
    if (buttonTitled(overlay, "RETRY")) return Where::Results;
    return Where::Paused;
}

void Autoplay::command(Kind kind, int64_t id, double x, double y) {
    ScriptCommand c;
    c.tick = tick;
    c.kind = kind;
    c.finger = id;
    c.x = x;
    c.y = y;
    tickCommands.push_back(c);
}

void Autoplay::tap(double x, double y, const std::string& what) {
    x = std::floor(x);
    y = std::floor(y);
    const int64_t id = nextTapFinger++;
    command(Kind::Down, id, x, y);
    tapsToLift.push_back({id, Point{x, y}});
    ++taps[what];
}

void Autoplay::tapButtonTitled(const std::string& title) {
    eng::Node* layer = flow::runningScreenLayer();
    eng::Button* button = layer ? buttonTitled(layer, title) : nullptr;
    if (!button) return;
    const eng::Rect box = worldBox(button);
    tap(box.getMidX(), box.getMidY(), title);
}

void Autoplay::liftSteering() {
    if (!steering) return;
    command(Kind::Up, 1, finger.x, finger.y);
    steering = false;
}

void Autoplay::eventsForTick(int64_t t, ScriptPlayer::Mapping map, std::vector<eng::InputEvent>& out) {
    tick = t;
    tickCommands.clear();
    // A tap lifts at the tick after it went down.
    for (const auto& [id, p] : tapsToLift)
        command(Kind::Up, id, p.x, p.y);
    tapsToLift.clear();

    const Where here = where();
    ticksHere = here == last ? ticksHere + 1 : 0;
    if (here != last && here == Where::Battle && last != Where::Paused) ++battles;
    last = here;
    if (here != Where::Battle && here != Where::Paused) liftSteering();
    if (tickCommands.empty() || here == Where::Battle) {
        switch (here) {
        case Where::Menu:
            if (ticksHere == kMenuWait) tapButtonTitled("PLAY");
            break;
        case Where::Achievements:
            if (ticksHere == kMenuWait) tapButtonTitled("CLOSE");
            break;
        case Where::Shop:
            if (ticksHere == kMenuWait) tapButtonTitled("BACK");
            break;
        case Where::Results:
            if (ticksHere == kResultsWait) tapButtonTitled("RETRY");
            break;
        case Where::Battle:
            playBattle();
            break;
        case Where::Paused: // the pause panel is someone else's: its buttons are never the bot's
        case Where::Other:
            break;
        }
    }
    if (tickCommands.empty()) return;
    InputScript script;
    script.commands = tickCommands;
    ScriptPlayer(std::move(script)).eventsForTick(tick, map, out);
}

// What the bot sees of a battle in one tick, in design units.
struct Autoplay::Field {
    Point captain;
    std::vector<Point> projectiles, zombies, goods;
    std::vector<Point> velocity; // each projectile's travel in a tick (trackProjectiles)
    eng::Size visible;
    double top = 0, left = 0, right = 0; // where the captain may be led
};

bool Autoplay::seeField(eng::Node* battle, Field& field) {
    eng::Node* hero = battle->getChildByName("myHero");
    if (!hero || !centreOf(hero, "bodySprite", field.captain.x, field.captain.y)) return false;
    field.visible = eng::Director::getInstance()->getRunningVisibleSize();
    for (eng::Node* node : battle->getChildren()) {
        if (!node->isVisible()) continue;
        const std::string type = node->typeName();
        Point p;
        if (type == "BulletObject") {
            if (startsWith(imageOf(node, "bulletSprite"), "zombie_bullet") &&
                centreOf(node, "bulletSprite", p.x, p.y))
                field.projectiles.push_back(p);
        } else if (type == "ZombieObject") {
            // A falling zombie throws nothing more.
            if (imageOf(node, "bodySprite").find("falldown") == std::string::npos &&
                centreOf(node, "bodySprite", p.x, p.y))
                field.zombies.push_back(p);
        } else if (type == "Coin" || type == "ToolObject") {
            if (centreOf(node, "bodySprite", p.x, p.y)) field.goods.push_back(p);
        } else if (type == "SurvivorObject") {
            // One still waiting to be freed has no portrait card yet.
            if (!node->getChildByName("panelSprite") && centreOf(node, "bodySprite", p.x, p.y))
                field.goods.push_back(p);
        }
    }
    field.top = std::max(kBottomOfWalk + 50, field.visible.height * kTopOfWalk);
    field.left = kSideMargin;
    field.right = field.visible.width - kSideMargin;
    return true;
}

// Each projectile's heading: from the nearest one seen last tick (a new one: straight at the captain).
void Autoplay::trackProjectiles(Field& field) {
    field.velocity.assign(field.projectiles.size(), Point{});
    for (size_t i = 0; i < field.projectiles.size(); ++i) {
        const Point& p = field.projectiles[i];
        double best = 30 * 30;
        bool found = false;
        for (const Point& q : lastProjectiles) {
            const double d = (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y);
            if (d < best) {
                best = d;
                field.velocity[i] = Point{p.x - q.x, p.y - q.y};
                found = true;
            }
        }
        if (!found) {
            const double dx = field.captain.x - p.x, dy = field.captain.y - p.y;
            const double d = std::max(1.0, std::hypot(dx, dy));
            field.velocity[i] = Point{dx / d * 6, dy / d * 6};
        }
    }
    lastProjectiles = field.projectiles;
}

// A step towards `target`, scored by the worst projectile pass along the way, the zombies it stands under
// (the squad fires straight up) and the goods it brings near; lower is better.
double Autoplay::stepScore(const Field& field, Point target) {
    const Point& captain = field.captain;
    const double dx = target.x - captain.x, dy = target.y - captain.y;
    const double length = std::hypot(dx, dy);
    double danger = 0;
    for (size_t i = 0; i < field.projectiles.size(); ++i) {
        for (double t = 0; t <= kLookAhead; t += 3) {
            const double walked = std::min(length, kCaptainSpeed * t);
            const double cx = captain.x + (length > 0 ? dx / length * walked : 0);
            const double cy = captain.y + (length > 0 ? dy / length * walked : 0);
            const double px = field.projectiles[i].x + field.velocity[i].x * t;
            const double py = field.projectiles[i].y + field.velocity[i].y * t;
            const double d = std::hypot(cx - px, cy - py);
            if (d < kHitRadius * 2) danger += (kHitRadius * 2 - d) / kHitRadius * (1.5 - t / kLookAhead) * 40;
        }
    }
    for (const Point& z : field.zombies) {
        if (z.y > target.y + 150) {
            const double off = (target.x - z.x) / kAimWidth;
            danger -= kAimWeight * std::exp(-off * off / 2);
        }
    }
    double gain = 0;
    for (const Point& g : field.goods) {
        // Goods ahead of the captain come down to him; those behind are gone.
        if (g.y < captain.y - 60) continue;
        const double d = std::hypot(target.x - g.x, target.y - std::min(g.y, field.top));
        gain += kGainWeight / (d + 40);
    }
    // A careful player keeps to the lower middle of the field, room to dodge on every side.
    const double home =
        std::hypot(target.x - field.visible.width / 2, (target.y - field.visible.height * kHomeY) * 0.7);
    return danger + home * kHomeWeight - gain;
}

// Stay, or lead the captain a step in one of kDirections directions: the best scored, whole units.
Autoplay::Point Autoplay::bestStep(const Field& field) {
    Point best = field.captain;
    double bestScore = stepScore(field, field.captain);
    for (int k = 0; k < kDirections; ++k) {
        const double a = 2 * M_PI * k / kDirections;
        Point target{field.captain.x + std::cos(a) * kStepLength,
                     field.captain.y + std::sin(a) * kStepLength};
        target.x = std::clamp(target.x, field.left, field.right);
        target.y = std::clamp(target.y, kBottomOfWalk, field.top);
        const double s = stepScore(field, target) - 0.01; // moving beats standing when it is no worse
        if (s < bestScore) {
            bestScore = s;
            best = target;
        }
    }
    best.x = std::floor(std::clamp(best.x, field.left, field.right));
    best.y = std::floor(std::clamp(best.y, kBottomOfWalk, field.top));
    return best;
}

// Puts the steering finger down on the captain (where no button lies) and moves it to `best`; a point on
// a button would press it (or, on the charged skill, not steer at all), so then the finger stays.
void Autoplay::steerTo(Point captain, Point best, const std::vector<eng::Rect>& buttons) {
    for (const eng::Rect& r : buttons)
        if (inside(r, best.x, best.y, 8)) return;
    if (!steering) {
        Point start{std::floor(captain.x), std::floor(captain.y)};
        for (const eng::Rect& r : buttons)
            if (inside(r, start.x, start.y, 8)) return;
        if (start.x < 1 || start.y < 1) return;
        command(Kind::Down, 1, start.x, start.y);
        steering = true;
        finger = start;
    }
    if (best.x != finger.x || best.y != finger.y) {
        command(Kind::Move, 1, best.x, best.y);
        finger = best;
    }
}

void Autoplay::playBattle() {
    eng::Node* battle = flow::runningScreenLayer();
    Field field;
    if (!seeField(battle, field)) return;
    trackProjectiles(field);

    // The special skill's button: charged when its radial fill has drained away.
    auto* skill = dynamic_cast<eng::ProgressTimer*>(battle->getChildByName("specialSkillTimer"));
    eng::Rect skillBox;
    if (skill) skillBox = worldBox(skill);
    if (skill && shownOnScreen(skill) && skill->getPercentage() <= 0 &&
        (field.zombies.size() >= 3 || !field.projectiles.empty()))
        tap(skillBox.getMidX(), skillBox.getMidY(), "special skill");

    std::vector<eng::Rect> buttons;
    std::vector<eng::Button*> found;
    collectButtons(battle, found);
    for (eng::Button* b : found)
        buttons.push_back(worldBox(b));
    if (skill) buttons.push_back(skillBox);
    steerTo(field.captain, bestStep(field), buttons);
}

std::string Autoplay::summary() const {
    std::ostringstream out;
    out << "autoplay: " << battles << " battles; taps:";
    if (taps.empty()) out << " none";
    for (const auto& [what, count] : taps)
        out << " " << what << " " << count;
    return out.str();
}

} // namespace app
