/*
 * Draws a push button from a sprite and a label it owns, and turns touches into callback events.
 * Touches arrive through a listener registered in init, whose handlers update pressed_, call
 * applyPicture to match the picture to the state, and then call fire. applyPicture reads the
 * enabled and pressed flags and the three picture names, so it has to run after one of these
 * changes. The two parts are not children, so draw places and draws them by hand.
 */
#include "ui/Button.h"

#include "input/EventDispatcher.h"
#include "input/EventListenerTouchOneByOne.h"

#include <nlohmann/json.hpp>

namespace eng {

Button::Button() {
    setAnchorPoint({0.5f, 0.5f});
    setCascadeOpacityEnabled(true);
}

Button::~Button() {
    // The listener's handlers hold a plain this, so they must leave the dispatcher before the
    // button is gone. listener_ is null when init stopped early.
    if (listener_) EventDispatcher::getInstance()->removeEventListener(listener_.get());
}

Button* Button::create(const std::string& normal, const std::string& pressed, const std::string& disabled) {
    Button* b = createNode<Button>();
    if (!b) return nullptr;
    // Stored directly, so the picture is applied just once, by loadTextureNormal, which also sets
    // the box.
    b->pressedName_ = pressed;
    b->disabledName_ = disabled;
    b->loadTextureNormal(normal);
    return b;
}

bool Button::init() {
    picture_ = Sprite::create();
    title_ = Label::createWithTTF("", "font/font.ttf", 12);
    if (!picture_ || !title_) return false;
    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(true);
    listener_->onTouchBegan = [this](Touch* touch, Event*) {
        if (!enabled_ || !touchEnabled_ || !ancestorsVisible() || !hitTest(touch->getLocation()))
            return false;
        pressed_ = true;
        applyPicture();
        fire(TouchEventType::BEGAN);
        return true;
    };
    listener_->onTouchMoved = [this](Touch* touch, Event*) {
        // The picture shows pressed only while the finger is over the button.
        const bool inside = hitTest(touch->getLocation());
        if (inside != pressed_) {
            pressed_ = inside;
            applyPicture();
        }
        fire(TouchEventType::MOVED);
    };
    listener_->onTouchEnded = [this](Touch* touch, Event*) {
        // State and picture are settled before fire, because the handler may drop the last other
        // reference to the button; no member may be touched after that call. Lifting the finger
        // outside the box reports CANCELED.
        pressed_ = false;
        applyPicture();
        fire(hitTest(touch->getLocation()) ? TouchEventType::ENDED : TouchEventType::CANCELED);
    };
    listener_->onTouchCancelled = [this](Touch*, Event*) {
        pressed_ = false;
        applyPicture();
        fire(TouchEventType::CANCELED);
    };
    EventDispatcher::getInstance()->addEventListenerWithSceneGraphPriority(listener_.get(), this);
    return true;
}

void Button::fire(TouchEventType type) {
    if (!callback_) return;
    // The handler may remove this button (or replace the screen); keep it alive for the call.
    RefPtr<Button> keep(this);
    // A copy is called, so a handler that installs another callback does not destroy the function
    // that is running.
    TouchCallback callback = callback_;
    callback(this, type);
}

bool Button::ancestorsVisible() const {
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

bool Button::hitTest(Vec2 worldPoint) const {
    // A button scaled to nothing (here or above) covers no point; its transform cannot be inverted.
    const AffineTransform toWorld = getNodeToWorldTransform();
    if (toWorld.a * toWorld.d - toWorld.b * toWorld.c == 0) return false;
    // The point is taken into the button's own units, where the box starts at (0, 0): under a
    // plain scale of 2, a point 50 units right of the corner tests as 25.
    const Vec2 local = toWorld.inverse().apply(worldPoint);
    const Size& cs = getContentSize();
    return Rect(0, 0, cs.width, cs.height).containsPoint(local);
}

void Button::loadTextureNormal(const std::string& file) {
    normalName_ = file;
    applyPicture();
    // Read after applyPicture, because the sprite takes its content size from the picture just
    // set.
    setContentSize(picture_->getContentSize());
}

void Button::loadTexturePressed(const std::string& file) {
    pressedName_ = file;
    applyPicture();
}

void Button::loadTextureDisabled(const std::string& file) {
    disabledName_ = file;
    applyPicture();
}

void Button::applyPicture() {
    if (!picture_) return;
    std::string want = normalName_;
    float scale = 1;
    // A disabled button without a disabled picture falls through and shows the normal one, since
    // setEnabled cleared pressed_.
    if (!enabled_ && !disabledName_.empty()) {
        want = disabledName_;
    } else if (pressed_) {
        if (!pressedName_.empty()) {
            want = pressedName_;
        } else {
            scale = zoomScale_;
        }
    }
    if (want.empty()) {
        picture_->setSpriteFrame(SpriteFramePtr());
    } else if (picture_->getImageName() != want) {
        // Reached only when the name differs, so repeated calls for the same picture do not load
        // it again.
        picture_->setTexture(want);
    }
    // Set on each call, so a release brings the scale back to 1. At zoom 1.1 a picture 100 wide
    // draws 110 wide while the hit box stays 100.
    picture_->setScale(scale);
}

void Button::setContentSize(const Size& size) {
    Node::setContentSize(size);
}

void Button::setTitleText(const std::string& text) {
    title_->setString(text);
}

const std::string& Button::getTitleText() const {
    return title_->getString();
}

void Button::setTitleFontName(const std::string& file) {
    title_->setTTFConfig(file, title_->getFontSize());
}

const std::string& Button::getTitleFontName() const {
    return title_->getFontFile();
}

void Button::setTitleFontSize(float size) {
    title_->setTTFConfig(title_->getFontFile(), size);
}

float Button::getTitleFontSize() const {
    return title_->getFontSize();
}

void Button::setTitleColor(const Color3B& color) {
    title_->setTextColor({color.r, color.g, color.b, 255});
}

Color3B Button::getTitleColor() const {
    const Color4B c = title_->getTextColor();
    return {c.r, c.g, c.b};
}

void Button::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled) pressed_ = false;
    applyPicture();
}

void Button::draw(DrawList& list, const AffineTransform& toWorld, const RenderState& state) {
    // The picture and title are the button's own parts, centred in its box; they are not children
    // (the scene dump shows the button alone).
    const Size& cs = getContentSize();
    // Recomputed on each draw, so the parts stay centred after setContentSize.
    picture_->setPosition(cs.width / 2, cs.height / 2);
    title_->setPosition(cs.width / 2, cs.height / 2);
    picture_->draw(list, toWorld.concat(picture_->getNodeToParentTransform()), state);
    if (!title_->getString().empty())
        title_->draw(list, toWorld.concat(title_->getNodeToParentTransform()), state);
}

void Button::dumpFields(nlohmann::json& out) const {
    out["image"] = normalName_;
    out["text"] = title_->getString();
    out["font"] = title_->getFontFile();
    out["fontSize"] = title_->getFontSize();
}

} // namespace eng
