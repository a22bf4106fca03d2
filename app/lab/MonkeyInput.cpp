#include "Monkey.h"
#include "SceneQuery.h"

#include "battle/BattleScene.h"
#include "director/Director.h"
#include "director/View.h"
#include "flow/Screens.h"
#include "menus/FirstPage.h"
#include "menus/UpgradePage.h"
#include "scene/Scene.h"
#include "ui/Button.h"

#include <algorithm>
#include <cmath>

// The monkey's input: a seeded random choice of taps, drags, back keys and trips to the background,
// turned into engine events through the input script's path.
namespace app {

namespace {

using Kind = ScriptCommand::Kind;

// How much the monkey likes a button: the ones that lead to the battle, the shop, the panels and the
// achievements page, and the ones that spend coins, weigh most. EXIT ends the program, so it is never
// pressed.
double buttonWeight(const eng::Button* button) {
    const std::string& name = button->getName();
    const std::string& title = button->getTitleText();
    if (title == "EXIT") return 0;
    if (name == "pauseButton") return 0.6;
    if (name.rfind("rowButtons", 0) == 0) return 3;
    if (name.rfind("tabButtons", 0) == 0) return 1;
    // Every tab switch stacks one more BACK button on the shop page; together they weigh about one.
    if (title == "BACK") return 0.2;
    if (title == "PLAY" || title == "UPGRADE") return 3;
    if (title == "RETRY" || title == "RESUME" || title == "QUIT" || title == "CLOSE") return 2;
    if (title == "ACHIEVEMENT") return 1.5;
    return 1;
}

} // namespace

// splitmix64: a fixed, portable sequence for every seed (the standard distributions are not).
uint64_t Monkey::next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Monkey::unit() {
    return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

int Monkey::range(int lo, int hi) {
    return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1));
}

Monkey::Context Monkey::context() const {
    auto* director = eng::Director::getInstance();
    if (director->isInTransition()) return Context::Transition;
    eng::Node* layer = flow::runningScreenLayer();
    if (auto* menu = dynamic_cast<FirstPage*>(layer))
        return menu->achievementPage ? Context::Achievements : Context::Menu;
    if (dynamic_cast<UpgradePage*>(layer)) return Context::Shop;
    if (auto* battle = dynamic_cast<BattleScene*>(layer)) {
        if (battle->isRunEnded) return Context::Results;
        return battle->isPaused ? Context::Paused : Context::Battle;
    }
    return Context::None;
}

void Monkey::command(ScriptCommand::Kind kind, int64_t finger, double x, double y) {
    ScriptCommand c;
    c.kind = kind;
    c.finger = finger;
    c.x = x;
    c.y = y;
    tickCommands.push_back(c);
    ++events;
}

void Monkey::eventsForTick(int64_t tick, float scale, float frameHeight, std::vector<eng::InputEvent>& out) {
    eventsForTick(tick, ScriptPlayer::Mapping{scale, 0, frameHeight}, out);
}

void Monkey::eventsForTick(int64_t tick, const eng::View& view, std::vector<eng::InputEvent>& out) {
    const eng::Rect canvas = view.getCanvasRect();
    eventsForTick(tick, ScriptPlayer::Mapping{view.getScale(), canvas.origin.x, canvas.getMaxY()}, out);
}

void Monkey::eventsForTick(int64_t tick, ScriptPlayer::Mapping map, std::vector<eng::InputEvent>& out) {
    tickCommands.clear();
    if (foregroundAt) {
        // In the background nothing is touched; the app comes back on its tick.
        if (tick >= foregroundAt) {
            command(Kind::Foreground);
            foregroundAt = 0;
        }
    } else if (gesture.active()) {
        continueGesture();
    } else {
        chooseAction(context(), tick);
    }
    if (tickCommands.empty()) return;

    // Played through a script player, so the conversion to device pixels and the grouping of touches
    // into events are exactly those of the replay.
    InputScript script;
    for (ScriptCommand& c : tickCommands) {
        c.tick = tick;
        script.commands.push_back(c);
    }
    recordReplay(script.commands);
    ScriptPlayer(std::move(script)).eventsForTick(tick, map, out);
}

void Monkey::chooseAction(Context where, int64_t tick) {
    // How often an idle tick starts something: the battle needs stretches of plain play between
    // gestures, the menus and panels are crossed quickly.
    double act = 0.15;
    if (where == Context::Battle) act = 0.12;
    if (where == Context::Transition || where == Context::None) act = 0.02;
    if (!chance(act)) return;

    const double r = unit();
    if (where == Context::Battle) {
        if (r < 0.55)
            startDrag(1, where);
        else if (r < 0.63)
            startDrag(chance(0.15) ? range(3, 5) : 2, where);
        else if (r < 0.75) {
            if (!tapButton(where)) randomTap(where);
        } else if (r < 0.88) {
            randomTap(where);
        } else if (r < 0.91) {
            command(Kind::KeyBack);
            ++backKeys;
        } else if (r < 0.94) {
            command(Kind::Background);
            foregroundAt = tick + range(1, 40);
            ++backgrounds;
        }
        return;
    }
    if (r < 0.70 && tapButton(where)) return;
    if (r < 0.80) {
        randomTap(where);
    } else if (r < 0.88) {
        startDrag(1, where);
    } else if (r < 0.93) {
        startDrag(chance(0.15) ? range(3, 5) : 2, where);
    } else if (r < 0.97) {
        command(Kind::KeyBack);
        ++backKeys;
    } else {
        command(Kind::Background);
        foregroundAt = tick + range(1, 40);
        ++backgrounds;
    }
}

bool Monkey::tapButton(Context) {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene) return false;
    std::vector<eng::Button*> buttons;
    collectButtons(scene, buttons);
    double total = 0;
    for (eng::Button* b : buttons)
        total += buttonWeight(b);
    if (total <= 0) return false;
    double pick = unit() * total;
    eng::Button* chosen = nullptr;
    for (eng::Button* b : buttons) {
        pick -= buttonWeight(b);
        if (pick < 0 && buttonWeight(b) > 0) {
            chosen = b;
            break;
        }
    }
    if (!chosen || !shownOnScreen(chosen)) return false;
    eng::Rect box = worldBox(chosen);
    // A point well inside the button, on whole design units.
    double x = std::floor(box.origin.x + box.size.width * (0.2 + 0.6 * unit()));
    double y = std::floor(box.origin.y + box.size.height * (0.2 + 0.6 * unit()));
    if (forbidden(x, y)) return false;
    startTap(x, y);
    ++buttonTaps;
    return true;
}

void Monkey::randomTap(Context where) {
    double x = 0, y = 0;
    randomPoint(x, y, where);
    startTap(x, y);
    ++taps;
}

// A finger down now, held a few ticks (sometimes sliding off), then lifted.
void Monkey::startTap(double x, double y) {
    if (forbidden(x, y)) return;
    Finger f;
    f.id = nextFinger++;
    f.x = x;
    f.y = y;
    const eng::Size visible = eng::Director::getInstance()->getRunningVisibleSize();
    f.offCanvas = x < 0 || y < 0 || x >= visible.width || y >= visible.height;
    if (chance(0.1)) {
        f.vx = range(-30, 30);
        f.vy = range(-30, 30);
    }
    gesture = Gesture{};
    gesture.fingers.push_back(f);
    gesture.ticksLeft = range(0, 3);
    gesture.cancel = chance(0.03);
    command(Kind::Down, f.id, f.x, f.y);
}

void Monkey::startDrag(int fingers, Context where) {
    gesture = Gesture{};
    for (int i = 0; i < fingers; ++i) {
        Finger f;
        randomPoint(f.x, f.y, where);
        const eng::Size visible = eng::Director::getInstance()->getRunningVisibleSize();
        f.offCanvas = f.x < 0 || f.y < 0 || f.x >= visible.width || f.y >= visible.height;
        if (forbidden(f.x, f.y)) {
            gesture = Gesture{};
            return;
        }
        f.id = nextFinger++;
        f.vx = range(-25, 25);
        f.vy = range(-25, 25);
        gesture.fingers.push_back(f);
    }
    gesture.ticksLeft = where == Context::Battle ? range(5, 120) : range(2, 30);
    if (fingers > 1 && chance(0.5)) gesture.liftFirstAt = range(0, gesture.ticksLeft);
    gesture.cancel = chance(0.1);
    for (const Finger& f : gesture.fingers)
        command(Kind::Down, f.id, f.x, f.y);
    ++(fingers > 1 ? twoFinger : drags);
}

void Monkey::continueGesture() {
    const eng::Size visible = eng::Director::getInstance()->getRunningVisibleSize();
    const Kind end = gesture.cancel ? Kind::Cancel : Kind::Up;
    if (gesture.ticksLeft <= 0) {
        for (const Finger& f : gesture.fingers)
            command(end, f.id, f.x, f.y);
        gesture = Gesture{};
        return;
    }
    if (gesture.liftFirstAt == gesture.ticksLeft && gesture.fingers.size() > 1) {
        command(end, gesture.fingers.front().id, gesture.fingers.front().x, gesture.fingers.front().y);
        gesture.fingers.erase(gesture.fingers.begin());
    }
    --gesture.ticksLeft;
    for (Finger& f : gesture.fingers) {
        if (f.vx == 0 && f.vy == 0) continue;
        // Now and then the finger turns; it never leaves the canvas.
        if (chance(0.08)) {
            f.vx = range(-25, 25);
            f.vy = range(-25, 25);
        }
        // A finger stays on the canvas, or near it when it started off it.
        const double margin = f.offCanvas ? kOffCanvas : 0;
        f.x = std::clamp(std::floor(f.x + f.vx), -margin, std::floor(double{visible.width}) - 1 + margin);
        f.y = std::clamp(std::floor(f.y + f.vy), -margin, std::floor(double{visible.height}) - 1 + margin);
        command(Kind::Move, f.id, f.x, f.y);
    }
}

void Monkey::randomPoint(double& x, double& y, Context where) {
    const eng::Size visible = eng::Director::getInstance()->getRunningVisibleSize();
    const int w = std::max(1, static_cast<int>(visible.width));
    const int h = std::max(1, static_cast<int>(visible.height));
    // Now and then a point off the canvas, as a finger at the screen's edge or a sloppy driver gives.
    if (chance(0.03)) {
        x = range(-kOffCanvas, w + kOffCanvas);
        y = range(-kOffCanvas, h + kOffCanvas);
        return;
    }
    x = range(0, w - 1);
    // In a run the captain walks in the lower part of the field; steering starts there most often.
    y = where == Context::Battle && chance(0.7) ? range(0, h / 2) : range(0, h - 1);
}

// A touch that begins on EXIT would end the program, and with it the run.
bool Monkey::forbidden(double x, double y) const {
    auto* menu = dynamic_cast<FirstPage*>(flow::runningScreenLayer());
    if (!menu) return false;
    std::vector<eng::Button*> buttons;
    collectButtons(menu, buttons);
    for (eng::Button* b : buttons) {
        if (b->getTitleText() != "EXIT") continue;
        eng::Rect box = worldBox(b);
        // A margin, so that a finger sliding a few units never starts on the button either.
        if (x >= box.origin.x - 4 && x <= box.origin.x + box.size.width + 4 && y >= box.origin.y - 4 &&
            y <= box.origin.y + box.size.height + 4)
            return true;
    }
    return false;
}

} // namespace app
