#pragma once

#include "base/Geometry.h"
#include "flow/Screens.h"
#include "scene/Layer.h"
#include "state/Upgrades.h"
#include "ui/Button.h"

#include <array>
#include <string>

namespace eng {
class Scene;
class Sprite;
class Label;
} // namespace eng

// The visible size and origin the shop read at its last set-up; the layout uses only the size.
extern eng::Size upgradeVisibleSize;
extern eng::Vec2 upgradeUiorigin;

// The upgrade shop: four tabs of rows, each row showing one saved level, the price of the next one and a
// button that buys it.
class UpgradePage : public eng::Layer, public flow::BackKeyTarget {
public:
    static constexpr int kMaxRows = 6;
    static constexpr int kPriceStep = upgrades::kPriceStep;
    static constexpr int kTopLevel = upgrades::kTopLevel;

    /// A new screen whose only child is a new shop layer.
    static eng::Scene* createUpgradePage();
    /// Allocates and initialises a shop layer; null if its initialisation fails.
    static UpgradePage* create();
    /// The saved level that row `row` (1-based) of tab `tab` shows and buys; null where the tab has no such
    /// row.
    static int* levelField(int tab, int row);
    /// Rows on tab `tab`: six guns, five of everything else.
    static int rowCount(int tab) { return upgrades::rowCount(static_cast<upgrades::Tab>(tab)); }

    bool init() override;
    std::string typeName() const override { return "UpgradePage"; }

    virtual void initUpgradePage();
    virtual void btnTop_1_Callback(eng::Ref* sender, eng::Button::TouchEventType type, eng::Button* button);
    virtual void btnTop_2_Callback(eng::Ref* sender, eng::Button::TouchEventType type, eng::Button* button);
    virtual void btnTop_3_Callback(eng::Ref* sender, eng::Button::TouchEventType type, eng::Button* button);
    virtual void btnTop_4_Callback(eng::Ref* sender, eng::Button::TouchEventType type, eng::Button* button);
    virtual void btnBackToMenuCallback(eng::Ref* sender, eng::Button::TouchEventType type,
                                       eng::Button* button);
    /// The back key is the BACK button.
    void pressBackKey() override;
    virtual void btnUpgrade_1_Callback(eng::Ref* sender, eng::Button::TouchEventType type,
                                       eng::Button* button);
    virtual void btnUpgrade_2_Callback(eng::Ref* sender, eng::Button::TouchEventType type,
                                       eng::Button* button);
    virtual void btnUpgrade_3_Callback(eng::Ref* sender, eng::Button::TouchEventType type,
                                       eng::Button* button);
    virtual void btnUpgrade_4_Callback(eng::Ref* sender, eng::Button::TouchEventType type,
                                       eng::Button* button);
    virtual void btnUpgrade_5_Callback(eng::Ref* sender, eng::Button::TouchEventType type,
                                       eng::Button* button);
    virtual void btnUpgrade_6_Callback(eng::Ref* sender, eng::Button::TouchEventType type,
                                       eng::Button* button);

    void setUpgradeUi_1();
    void setUpgradeUi_2();
    void setUpgradeUi_3();
    void setUpgradeUi_4();
    /// Rewrites the price and level of every row of the tab shown, then the coin count.
    void refreshAllUpgradeMoney();

    int currentTab = 1;
    // Non-owning: the scene graph owns every node these point to. Row entries past the row count of the
    // tab shown are null.
    std::array<eng::Button*, 4> tabButtons{};
    eng::Sprite* innerPanel = nullptr;
    eng::Sprite* menuCoinIcon = nullptr;
    eng::Label* coinLabel = nullptr;
    eng::Button* backButton = nullptr; // the BACK of the last tab build (each build adds one)
    std::array<eng::Sprite*, kMaxRows> rowBanners{};
    std::array<eng::Sprite*, kMaxRows> rowIcons{};
    std::array<eng::Button*, kMaxRows> rowButtons{};
    std::array<eng::Label*, kMaxRows> rowPriceLabels{};
    std::array<eng::Label*, kMaxRows> rowLevelLabels{};
    std::array<eng::Label*, kMaxRows> rowDescLabels{};

private:
    using Handler = void (UpgradePage::*)(eng::Ref*, eng::Button::TouchEventType, eng::Button*);
    void bindButton(eng::Button* button, Handler handler);
    void switchTab(int tab);
    void buildTab(int tab);
    void buyRow(int row);
};
