#pragma once

#include "base/Geometry.h"
#include "flow/Screens.h"
#include "scene/Layer.h"
#include "ui/Button.h"

#include <array>
#include <string>

namespace eng {
class Scene;
class Sprite;
class Label;
} // namespace eng

// The visible size and origin the menu read at its last set-up; the layout uses only the size.
extern eng::Size firstUiVisibleSize;
extern eng::Vec2 firstUiorigin;

// The main menu: the coins owned and PLAY, UPGRADE, ACHIEVEMENT and EXIT, plus the achievements page
// laid over it on demand.
class FirstPage : public eng::Layer, public flow::BackKeyTarget {
public:
    static constexpr int kAchievementCount = 23;

    /// A new screen whose only child is a new menu layer.
    static eng::Scene* createFirstPageScene();
    /// Allocates and initialises a menu layer; null if its initialisation fails.
    static FirstPage* create();

    bool init() override;
    std::string typeName() const override { return "FirstPage"; }

    virtual void initFirstPage();
    virtual void btnStartCallback(eng::Ref* sender, eng::Button::TouchEventType type, eng::Button* button);
    virtual void btnUpgradeCallback(eng::Ref* sender, eng::Button::TouchEventType type, eng::Button* button);
    virtual void btnAchievementCallback(eng::Ref* sender, eng::Button::TouchEventType type,
                                        eng::Button* button);
    virtual void btnExitCallback(eng::Ref* sender, eng::Button::TouchEventType type, eng::Button* button);
    virtual void btnAchievemenCallback(eng::Ref* sender, eng::Button::TouchEventType type,
                                       eng::Button* button);

    /// Builds the achievements page over the menu.
    void addAchievementPage();
    /// The back key closes the achievements page; the menu itself has no way back.
    void pressBackKey() override;

    // Non-owning: the scene graph owns every node these point to.
    eng::Sprite* coinPanel = nullptr;
    eng::Sprite* menuCoinIcon = nullptr;
    eng::Label* coinLabel = nullptr;
    // The page opened last; null while no page is open.
    eng::Sprite* achievementPage = nullptr;
    std::array<eng::Sprite*, kAchievementCount> achievementIcons{};

private:
    using Handler = void (FirstPage::*)(eng::Ref*, eng::Button::TouchEventType, eng::Button*);
    eng::Button* addMenuButton(const char* title, float y, Handler handler);
};
