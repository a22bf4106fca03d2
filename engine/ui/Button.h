#pragma once

#include "base/Color.h"
#include "scene/Label.h"
#include "scene/Node.h"
#include "scene/Sprite.h"

#include <functional>
#include <string>

namespace eng {

class EventListenerTouchOneByOne;

// A push button: a picture with an optional title. Its content size is the normal picture's size
// (the title does not change it), so its bounding box and hit area are that rectangle under the
// button's transform. It claims a touch that begins inside it while it and all its parents are
// visible, and swallows it. While pressed it shows the pressed picture, or, without one, the
// normal picture slightly enlarged (the picture scales, not the node). Anchor defaults to the centre.
class Button : public Node {
public:
    enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };
    using TouchCallback = std::function<void(Ref* sender, TouchEventType type)>;

    /// Empty names mean "none" (a missing normal picture gives a 0 x 0 button).
    static Button* create(const std::string& normal = "", const std::string& pressed = "",
                          const std::string& disabled = "");
    Button();
    ~Button() override;
    bool init() override;

    void loadTextureNormal(const std::string& file);
    void loadTexturePressed(const std::string& file);
    void loadTextureDisabled(const std::string& file);
    const std::string& getNormalImage() const { return normalName_; }

    void setTitleText(const std::string& text);
    const std::string& getTitleText() const;
    /// Default "font/font.ttf".
    void setTitleFontName(const std::string& file);
    const std::string& getTitleFontName() const;
    void setTitleFontSize(float size);
    float getTitleFontSize() const;
    void setTitleColor(const Color3B& color);
    Color3B getTitleColor() const;
    Label* getTitleLabel() const { return title_.get(); }

    void addTouchEventListener(TouchCallback callback) { callback_ = std::move(callback); }
    /// A disabled button claims no touches and shows its disabled picture if it has one.
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    void setTouchEnabled(bool enabled) { touchEnabled_ = enabled; }
    bool isTouchEnabled() const { return touchEnabled_; }
    bool isHighlighted() const { return pressed_; }
    /// The picture's scale while pressed without a pressed picture.
    void setZoomScale(float scale) { zoomScale_ = scale; }
    /// True if `worldPoint` lies inside the button's box.
    bool hitTest(Vec2 worldPoint) const;

    void setContentSize(const Size& size) override;
    void draw(DrawList& list, const AffineTransform& toWorld, const RenderState& state) override;
    std::string typeName() const override { return "Button"; }
    void dumpFields(nlohmann::json& out) const override;

private:
    bool ancestorsVisible() const;
    void fire(TouchEventType type);
    void applyPicture();

    RefPtr<Sprite> picture_;
    RefPtr<Label> title_;
    RefPtr<EventListenerTouchOneByOne> listener_;
    TouchCallback callback_;
    std::string normalName_;
    std::string pressedName_;
    std::string disabledName_;
    bool enabled_ = true;
    bool touchEnabled_ = true;
    bool pressed_ = false;
    float zoomScale_ = 1.1f;
};

} // namespace eng
