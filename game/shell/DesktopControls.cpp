#include "shell/DesktopControls.h"

#include "actors/HeroObject.h"
#include "assets/SpriteFrame.h"
#include "battle/BattleScene.h"
#include "director/Director.h"
#include "flow/Screens.h"
#include "input/EventDispatcher.h"
#include "input/EventListenerKeyboard.h"
#include "input/Touch.h"
#include "menus/EndUiScene.h"
#include "menus/FirstPage.h"
#include "menus/UpgradePage.h"
#include "scene/Scene.h"
#include "scene/Scheduler.h"
#include "scene/Sprite.h"
#include "ui/Button.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// Touch ids far from any a platform or a script uses (scripts count taps down from -1).
constexpr int kSteeringFinger = -2000000000;
constexpr int kTapFinger = -2000000001;
// How far ahead of the captain the virtual finger is held: well beyond a step (at most 8 px a frame) and
// the 4-pixel snap, so he walks on at full speed until the key is let go.
constexpr float kReach = 80;
constexpr float kStickDeadZone = 0.3f;
constexpr int kRingZ = 100000;
constexpr float kRingWidth = 5;
constexpr float kRingMargin = 6;
const eng::Color3B kRingColor{255, 214, 64};
constexpr const char* kTickKey = "desktopControls";

struct Controls {
    std::array<bool, 4> held{}; // left, right, up, down
    eng::Vec2 stick;
    eng::RefPtr<eng::Touch> finger; // the steering finger while it is down
    eng::RefPtr<BattleScene> fingerBattle;
    eng::RefPtr<eng::Button> focused;
    bool ringShown = false;
    eng::RefPtr<eng::Node> ring;
    eng::RefPtr<eng::EventListenerKeyboard> listener;
};

Controls& controls() {
    static Controls c;
    return c;
}

// Where the focus ring works now: the node whose buttons it moves between, or null (a running battle
// steers instead; a screen change takes no keys).
eng::Node* focusScope() {
    if (eng::Director::getInstance()->isInTransition()) return nullptr;
    eng::Node* layer = flow::runningScreenLayer();
    if (auto* battle = dynamic_cast<BattleScene*>(layer)) {
        if (endUi && endUi->getParent() == battle && !battle->isLeavingRun) return endUi;
        return nullptr;
    }
    if (auto* menu = dynamic_cast<FirstPage*>(layer)) {
        if (menu->achievementPage) return menu->achievementPage;
        return menu;
    }
    if (dynamic_cast<UpgradePage*>(layer)) return layer;
    return nullptr;
}

bool shownAll(const eng::Node* node) {
    for (; node; node = node->getParent())
        if (!node->isVisible()) return false;
    return true;
}

void collectButtons(eng::Node* node, std::vector<eng::Button*>& out) {
    if (!node->isVisible()) return;
    if (auto* b = dynamic_cast<eng::Button*>(node)) {
        if (b->isEnabled() && b->isTouchEnabled() && b->isRunning() && shownAll(b)) out.push_back(b);
    }
    for (eng::Node* child : node->getChildren())
        collectButtons(child, out);
}

eng::Rect worldBox(const eng::Node* node) {
    const eng::Size cs = node->getContentSize();
    return node->getNodeToWorldTransform().applyToRect(eng::Rect(0, 0, cs.width, cs.height));
}

eng::Vec2 centreOf(const eng::Node* node) {
    const eng::Rect r = worldBox(node);
    return {r.getMidX(), r.getMidY()};
}

std::vector<eng::Button*> candidates() {
    std::vector<eng::Button*> out;
    if (eng::Node* scope = focusScope()) collectButtons(scope, out);
    return out;
}

// The top-left button: the first a reader's eye falls on (PLAY, RESUME, RETRY, the first tab).
eng::Button* defaultButton(const std::vector<eng::Button*>& buttons) {
    eng::Button* best = nullptr;
    for (eng::Button* b : buttons) {
        if (!best) {
            best = b;
            continue;
        }
        const eng::Vec2 p = centreOf(b), q = centreOf(best);
        if (p.y > q.y + 1 || (std::fabs(p.y - q.y) <= 1 && p.x < q.x)) best = b;
    }
    return best;
}

bool contains(const std::vector<eng::Button*>& buttons, const eng::Button* b) {
    for (const eng::Button* c : buttons)
        if (c == b) return true;
    return false;
}

// The nearest button in `dir`: distance along it, with a heavy price on straying sideways.
eng::Button* neighbour(const std::vector<eng::Button*>& buttons, eng::Button* from, eng::Vec2 dir) {
    const eng::Vec2 c = centreOf(from);
    eng::Button* best = nullptr;
    float bestScore = 0;
    for (eng::Button* b : buttons) {
        if (b == from) continue;
        const eng::Vec2 d = centreOf(b) - c;
        const float along = d.x * dir.x + d.y * dir.y;
        if (along <= 1) continue;
        const float aside = std::fabs(d.x * dir.y - d.y * dir.x);
        const float score = along + 2 * aside;
        if (!best || score < bestScore) best = b, bestScore = score;
    }
    return best;
}

eng::Sprite* bar() {
    static const eng::SpriteFramePtr white = [] {
        auto f = std::make_shared<eng::SpriteFrame>();
        f->name = "focusRing";
        f->texture = eng::Texture::make("focusRing", 1, 1, std::vector<uint8_t>(4, 255));
        f->rect = {0, 0, 1, 1};
        f->originalSize = {1, 1};
        return f;
    }();
    eng::Sprite* s = eng::Sprite::createWithSpriteFrame(white);
    s->setAnchorPoint({0, 0});
    s->setColor(kRingColor);
    return s;
}

// Lays the ring around `button` in the running scene.
void placeRing(eng::Button* button) {
    Controls& c = controls();
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene) return;
    if (!c.ring) {
        c.ring = eng::Node::create();
        c.ring->setName("focusRing");
        for (int i = 0; i < 4; ++i)
            c.ring->addChild(bar());
    }
    if (c.ring->getParent() != scene) {
        c.ring->removeFromParent();
        scene->addChild(c.ring.get(), kRingZ);
    }
    const eng::Rect r = worldBox(button);
    // The ring stays on the canvas: beside a button that reaches an edge (the shop's tabs) it is drawn
    // inside the button's box there.
    const eng::Size canvas = eng::Director::getInstance()->getRunningVisibleSize();
    const float x0 = std::max(0.0f, r.getMinX() - kRingMargin - kRingWidth);
    const float x1 = std::min(canvas.width - kRingWidth, r.getMaxX() + kRingMargin);
    const float y0 = std::max(0.0f, r.getMinY() - kRingMargin - kRingWidth);
    const float y1 = std::min(canvas.height - kRingWidth, r.getMaxY() + kRingMargin);
    const float w = x1 + kRingWidth - x0, h = y1 + kRingWidth - y0;
    const eng::Rect sides[4] = {
        {x0, y0, w, kRingWidth}, {x0, y1, w, kRingWidth}, {x0, y0, kRingWidth, h}, {x1, y0, kRingWidth, h}};
    const auto& bars = c.ring->getChildren();
    for (size_t i = 0; i < 4 && i < bars.size(); ++i) {
        bars.at(i)->setPosition(sides[i].origin.x, sides[i].origin.y);
        bars.at(i)->setContentSize(sides[i].size);
    }
}

void hideRing() {
    Controls& c = controls();
    c.focused.reset();
    if (c.ring) c.ring->removeFromParent();
}

// Keeps the ring on a button that can still be pressed, moving it to the screen's first one when its
// button went away (a panel closed, the screen changed).
void refreshRing() {
    Controls& c = controls();
    if (!c.ringShown) return;
    const std::vector<eng::Button*> buttons = candidates();
    if (buttons.empty()) {
        hideRing();
        return;
    }
    if (!c.focused || !contains(buttons, c.focused.get())) c.focused = defaultButton(buttons);
    placeRing(c.focused.get());
}

// A finger down and up at once at `at`, dispatched as a real one: the button on top takes it.
void tapAt(eng::Vec2 at) {
    auto* d = eng::Director::getInstance()->getEventDispatcher();
    d->dispatchTouches(eng::EventTouch::EventCode::BEGAN, {kTapFinger}, {at});
    d->dispatchTouches(eng::EventTouch::EventCode::ENDED, {kTapFinger}, {at});
}

BattleScene* runningBattle() {
    if (eng::Director::getInstance()->isInTransition()) return nullptr;
    return dynamic_cast<BattleScene*>(flow::runningScreenLayer());
}

eng::Vec2 heldDirection() {
    const Controls& c = controls();
    eng::Vec2 d{(c.held[1] ? 1.0f : 0.0f) - (c.held[0] ? 1.0f : 0.0f),
                (c.held[2] ? 1.0f : 0.0f) - (c.held[3] ? 1.0f : 0.0f)};
    if (d.x == 0 && d.y == 0 && c.stick.length() >= kStickDeadZone) d = c.stick;
    const float n = d.length();
    return n > 0 ? d * (1 / n) : eng::Vec2{};
}

void liftFinger() {
    Controls& c = controls();
    if (!c.finger) return;
    eng::RefPtr<BattleScene> battle = std::move(c.fingerBattle);
    eng::RefPtr<eng::Touch> finger = std::move(c.finger);
    if (battle && battle.get() == runningBattle() && myHero && myHero->bodySprite) {
        // Onto the captain before lifting: the target becomes where he stands, so he stops there.
        finger->moveTo(battle->convertToWorldSpace(myHero->bodySprite->getPosition()));
        battle->touchesMoved({finger.get()}, nullptr);
        battle->touchesEnded({finger.get()}, nullptr);
    }
}

// Once per tick while the main loop runs: the virtual finger follows the captain, the ring its button.
void step() {
    Controls& c = controls();
    BattleScene* battle = runningBattle();
    const eng::Vec2 dir = heldDirection();
    const bool steer = battle && !focusScope() && myHero && myHero->bodySprite && (dir.x != 0 || dir.y != 0);
    if (c.finger && (!steer || c.fingerBattle.get() != battle)) liftFinger();
    if (steer) {
        const eng::Vec2 at = battle->convertToWorldSpace(myHero->bodySprite->getPosition()) + dir * kReach;
        if (!c.finger) {
            c.finger = eng::RefPtr<eng::Touch>(new eng::Touch());
            c.finger->autorelease();
            c.finger->begin(kSteeringFinger, at);
            c.fingerBattle = battle;
            battle->touchesBegan({c.finger.get()}, nullptr);
        } else {
            c.finger->moveTo(at);
            battle->touchesMoved({c.finger.get()}, nullptr);
        }
    }
    refreshRing();
}

void moveFocus(eng::Vec2 dir) {
    Controls& c = controls();
    const std::vector<eng::Button*> buttons = candidates();
    if (buttons.empty()) return;
    if (!c.ringShown || !c.focused || !contains(buttons, c.focused.get())) {
        c.ringShown = true;
        c.focused = defaultButton(buttons);
    } else if (eng::Button* next = neighbour(buttons, c.focused.get(), dir)) {
        c.focused = next;
    }
    placeRing(c.focused.get());
}

void pressFocused() {
    Controls& c = controls();
    const std::vector<eng::Button*> buttons = candidates();
    if (buttons.empty()) return;
    if (!c.ringShown || !c.focused || !contains(buttons, c.focused.get())) {
        moveFocus({});
        return;
    }
    eng::RefPtr<eng::Button> pressed = c.focused;
    tapAt(centreOf(pressed.get()));
}

void strike(BattleScene* battle) {
    // Only a charged button: a tap on it uncharged would steer the captain towards it.
    if (battle && battle->isSpecialSkillReady && battle->specialSkillTimer)
        tapAt(centreOf(battle->specialSkillTimer));
}

void keyPressed(eng::KeyCode key) {
    Controls& c = controls();
    BattleScene* battle = runningBattle();
    const bool menu = focusScope() != nullptr;
    switch (key) {
    case eng::KeyCode::LEFT_ARROW:
    case eng::KeyCode::RIGHT_ARROW:
    case eng::KeyCode::UP_ARROW:
    case eng::KeyCode::DOWN_ARROW: {
        static const eng::Vec2 dirs[4] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};
        const int i = static_cast<int>(key) - static_cast<int>(eng::KeyCode::LEFT_ARROW);
        c.held[static_cast<size_t>(i)] = true;
        if (menu) moveFocus(dirs[i]);
        break;
    }
    case eng::KeyCode::ENTER:
        if (menu) pressFocused();
        break;
    case eng::KeyCode::GAMEPAD_A:
        if (menu)
            pressFocused();
        else
            strike(battle);
        break;
    case eng::KeyCode::SPACE:
        strike(battle);
        break;
    case eng::KeyCode::TAB:
    case eng::KeyCode::GAMEPAD_Y:
        if (battle && battle->squadButton && !battle->isLeavingRun) tapAt(centreOf(battle->squadButton));
        break;
    case eng::KeyCode::BACK:
        break;
    }
}

void keyReleased(eng::KeyCode key) {
    Controls& c = controls();
    const int i = static_cast<int>(key) - static_cast<int>(eng::KeyCode::LEFT_ARROW);
    if (i >= 0 && i < 4) c.held[static_cast<size_t>(i)] = false;
}

void stickMoved(eng::Vec2 at) {
    Controls& c = controls();
    const bool wasAtRest = c.stick.length() < kStickDeadZone;
    c.stick = at;
    // On the menus a flick of the stick moves the ring one button, as an arrow key does.
    if (wasAtRest && at.length() >= kStickDeadZone && focusScope()) {
        const eng::Vec2 dir = std::fabs(at.x) > std::fabs(at.y) ? eng::Vec2{at.x > 0 ? 1.0f : -1.0f, 0}
                                                                : eng::Vec2{0, at.y > 0 ? 1.0f : -1.0f};
        moveFocus(dir);
    }
}

} // namespace

void installDesktopControls() {
    Controls& c = controls();
    auto* scheduler = eng::Director::getInstance()->getScheduler();
    if (!scheduler->isScheduled(kTickKey)) scheduler->schedule(kTickKey, [](float) { step(); });
    if (c.listener && c.listener->isRegistered()) return;
    // A director reset dropped everything: start from nothing held.
    c = Controls{};
    auto* listener = eng::EventListenerKeyboard::create();
    listener->onKeyPressed = [](eng::KeyCode key, eng::Event*) { keyPressed(key); };
    listener->onKeyReleased = [](eng::KeyCode key, eng::Event*) { keyReleased(key); };
    listener->onStickMoved = [](eng::Vec2 at, eng::Event*) { stickMoved(at); };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 2);
    c.listener = listener;
}

namespace desktop_controls {

eng::Button* focusedButton() {
    const Controls& c = controls();
    return c.ringShown && c.ring && c.ring->getParent() ? c.focused.get() : nullptr;
}

eng::Node* focusRing() {
    const Controls& c = controls();
    return c.ring && c.ring->getParent() ? c.ring.get() : nullptr;
}

bool steering() {
    return controls().finger != nullptr;
}

} // namespace desktop_controls
