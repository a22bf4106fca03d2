/*
 * Builds the upgrade shop and carries out its purchases. init measures the screen, and
 * initUpgradePage then sets up the panel, the tab buttons, the rows of tab 1 and the coin count. A
 * tab press empties the panel, builds the new rows with placeholder texts and has
 * refreshAllUpgradeMoney write the real ones. A row press ends in buyRow, which finds the saved
 * level through levelField, charges DateSave::money and saves. currentTab links the rows on screen
 * to the levels they stand for, so it has to change together with the rows.
 */
#include "menus/UpgradePage.h"

#include "base/Log.h"
#include "director/Director.h"
#include "flow/AdmobHelper.h"
#include "flow/Screens.h"
#include "scene/Label.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "state/DateSave.h"
#include "state/Upgrades.h"

#include <cstdio>
#include <new>

// Written by init and read again by each buildTab, so rows built after a tab switch use the size
// measured when the layer was set up.
eng::Size upgradeVisibleSize;
eng::Vec2 upgradeUiorigin;

namespace {

// One row's picture and text. A pair of nulls fills the sixth place of a tab with five rows;
// buildTab stops at rowCount and must not reach it, since it uses both pointers unchecked.
struct RowContent {
    const char* icon;
    const char* description;
};

// Icons and descriptions of every row, by tab. The first and fifth gun texts use U+2018 as their
// apostrophe, and the third support text ends with a space: both are the texts as written.
const std::array<std::array<RowContent, UpgradePage::kMaxRows>, 4> kRows = {{
    {{
        {"upgradeui/icon_tool_1.png", "Increase suncha\u2018s power and fire rate!"},
        {"upgradeui/icon_tool_2.png", "Increase UZI's power and fire rate!"},
        {"upgradeui/icon_tool_3.png", "Increase double UZI's power and fire rate!"},
        {"upgradeui/icon_tool_4.png", "Increase shotgun's power and fire rate!"},
        {"upgradeui/icon_tool_5.png", "Increase rifle\u2018s power and fire rate!"},
        {"upgradeui/icon_tool_6.png", "Increase MINIGUN's power and fire rate!"},
    }},
    {{
        {"upgradeui/icon_support_1.png", "Increase medical effect"},
        {"upgradeui/icon_support_2.png", "Speed up duration increases"},
        {"upgradeui/icon_support_3.png", "Increases armor duration "},
        {"upgradeui/icon_support_4.png", "Increase doping time"},
        {"upgradeui/icon_support_5.png", "Increase the power of bombing"},
        {nullptr, nullptr},
    }},
    {{
        {"upgradeui/icon_role_1.png", "Survival power and life"},
        {"upgradeui/icon_role_2.png", "Survival power and life"},
        {"upgradeui/icon_role_3.png", "Survival power and life"},
        {"upgradeui/icon_role_4.png", "Survival power and life"},
        {"upgradeui/icon_role_5.png", "Survival power and life"},
        {nullptr, nullptr},
    }},
    {{
        {"upgradeui/icon_hero_1.png", "Captain life"},
        {"upgradeui/icon_hero_2.png", "Captain speed"},
        {"upgradeui/icon_hero_3.png", "The power of bombing"},
        {"upgradeui/icon_hero_4.png", "Max survival number"},
        {"upgradeui/icon_hero_5.png", "Earn money easier"},
        {nullptr, nullptr},
    }},
}};

// The pattern must hold exactly one %lld, matching the long long passed. The longest such number
// takes 20 characters, so even "LEVEL  " with its terminator needs 28 of the 40 bytes.
std::string format(const char* pattern, long long value) {
    char text[40];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// Gives node names such as "rowIcons[2]". The index counts from 0 like the arrays, while rows and
// tabs are numbered from 1.
std::string indexed(const char* field, int index) {
    return std::string(field) + "[" + std::to_string(index) + "]";
}

// The three row labels share one look: left-aligned, with an outline that has no opacity (it still widens
// the glyphs, which the row layout was drawn with).
eng::Label* rowLabel(const std::string& text, const char* font, float size, eng::Color4B colour) {
    eng::Label* label = eng::Label::createWithTTF(text, font, size, eng::Size{}, eng::TextHAlignment::LEFT);
    label->setTextColor(colour);
    label->enableOutline(eng::Color4B{0, 0, 0, 0}, 1);
    return label;
}

} // namespace

// The range is checked before the cast, so no number outside 1 to 4 is turned into a Tab. The
// result points at the level itself, not at a copy: buyRow raises the level by writing through it.
int* UpgradePage::levelField(int tab, int row) {
    if (tab < 1 || tab > 4) return nullptr;
    const upgrades::Upgrade* upgrade = upgrades::find(static_cast<upgrades::Tab>(tab), row);
    return upgrade ? upgrade->level : nullptr;
}

eng::Scene* UpgradePage::createUpgradePage() {
    eng::Scene* scene = eng::Scene::create();
    if (UpgradePage* layer = UpgradePage::create()) scene->addChild(layer);
    return scene;
}

UpgradePage* UpgradePage::create() {
    return eng::createNode<UpgradePage>();
}

bool UpgradePage::init() {
    if (!eng::Layer::init()) return false;
    setName("UpgradePage");
    // Has to be set before initUpgradePage, which places everything by this size.
    upgradeVisibleSize = eng::Director::getInstance()->getVisibleSize();
    upgradeUiorigin = eng::Director::getInstance()->getVisibleOrigin();
    initUpgradePage();
    return true;
}

// Adapts a member handler to the button's two-argument listener by adding the button itself as
// third argument. The handlers are virtual, so an override in a subclass is the one called.
void UpgradePage::bindButton(eng::Button* button, Handler handler) {
    button->addTouchEventListener(
        [this, button, handler](eng::Ref* sender, eng::Button::TouchEventType type) {
            (this->*handler)(sender, type, button);
        });
}

void UpgradePage::initUpgradePage() {
    // Comes first because the ad test, the prices, the levels and the coin count below all read
    // DateSave.
    DateSave::getData();
    // Every third count loads an ad. btnBackToMenuCallback tests the count before adding one, so
    // if nothing else changes it, a visit that starts at 3 loads here and shows on BACK, and the
    // next, at 4, does neither.
    if (DateSave::playTime % 3 == 0) AdmobHelper::loadAdsGame();

    const float w = upgradeVisibleSize.width;
    const float h = upgradeVisibleSize.height;

    eng::Sprite* background = eng::Sprite::create("upgradeui/mainbg.png");
    background->setPosition(w * 0.5f, h * 0.5f);
    addChild(background);

    // Parent of the row banners and of nothing else, so switchTab can clear a tab in one call. Tab
    // buttons, coin count and BACK are children of the layer and stay.
    innerPanel = eng::Sprite::create("upgradeui/bg_in_1.png");
    innerPanel->setName("innerPanel");
    innerPanel->setContentSize(eng::Size(w, h));
    innerPanel->setPosition(w * 0.5f, h * 0.5f);
    addChild(innerPanel);

    static constexpr std::array<const char*, 4> kTabImages = {
        "upgradeui/btn_left.png", "upgradeui/mid_btn.png", "upgradeui/mid_btn_2.png",
        "upgradeui/right_btn.png"};
    static constexpr std::array<Handler, 4> kTabHandlers = {
        &UpgradePage::btnTop_1_Callback, &UpgradePage::btnTop_2_Callback, &UpgradePage::btnTop_3_Callback,
        &UpgradePage::btnTop_4_Callback};
    for (size_t i = 0; i < 4; ++i) {
        tabButtons[i] = eng::Button::create(kTabImages[i], "", "");
        tabButtons[i]->setName(indexed("tabButtons", static_cast<int>(i)));
    }
    // Every tab is placed with tab 1's size, so quarter-width images tile the top edge.
    const eng::Size t = tabButtons[0]->getContentSize();
    const float tabY = h - t.height * 0.5f;
    // With w = 640 and tabs 160 wide the centres are 80, 240, 400 and 560, so the four images meet
    // without gaps.
    const std::array<float, 4> tabX = {t.width * 0.5f, w * 0.5f - t.width * 0.5f, w * 0.75f - t.width * 0.5f,
                                       w - t.width * 0.5f};
    for (size_t i = 0; i < 4; ++i) {
        tabButtons[i]->setPosition(tabX[i], tabY);
        addChild(tabButtons[i]);
        bindButton(tabButtons[i], kTabHandlers[i]);
    }

    // Must follow the panel and the tab buttons, since the rows are added to the one and start
    // below the others. It must precede the coin label, whose width limit depends on the BACK
    // button made here.
    setUpgradeUi_1();

    menuCoinIcon = eng::Sprite::create("coin_icon.png");
    menuCoinIcon->setName("menuCoinIcon");
    menuCoinIcon->setPosition(60.0f, 100.0f);
    menuCoinIcon->setScale(2.0f);
    addChild(menuCoinIcon);

    coinLabel = eng::Label::createWithTTF(std::to_string(DateSave::money), "font/font.ttf", 36, eng::Size{},
                                          eng::TextHAlignment::LEFT);
    coinLabel->setName("coinLabel");
    coinLabel->setAnchorPoint(eng::Vec2(0.0f, 0.5f));
    coinLabel->setTextColor(eng::Color4B{253, 180, 5, 255});
    // The 120 returns in the width limit below: with BACK's left edge at 400 the count may take
    // 400 - 12 - 120 = 268, which ends it 12 short of the button.
    coinLabel->setPosition(120.0f, 100.0f);
    // A long count keeps its place and its font shrinks so that it ends short of BACK.
    if (backButton) coinLabel->setFitWidth(backButton->getBoundingBox().getMinX() - 12.0f - 120.0f);
    addChild(coinLabel, 307);

    // The rows still show their placeholder texts at this point; this writes the real prices and
    // levels.
    refreshAllUpgradeMoney();
}

// Like its three siblings it only builds rows. It neither empties the panel nor fills in prices
// and levels; switchTab does both around buildTab.
void UpgradePage::setUpgradeUi_1() {
    buildTab(1);
}
void UpgradePage::setUpgradeUi_2() {
    buildTab(2);
}
void UpgradePage::setUpgradeUi_3() {
    buildTab(3);
}
void UpgradePage::setUpgradeUi_4() {
    buildTab(4);
}

// Adds the rows of one tab to innerPanel and points the row arrays at them. The tab must be 1 to
// 4, as it indexes kRows directly, and the panel should already be empty, or the former rows would
// remain among the new ones.
void UpgradePage::buildTab(int tab) {
    currentTab = tab;
    const float w = upgradeVisibleSize.width;
    const float h = upgradeVisibleSize.height;
    // Without a tab button the size is zero, and the rows simply start at the top edge.
    const eng::Size t = tabButtons[0] ? tabButtons[0]->getContentSize() : eng::Size{};
    // Only logged: no banner is scaled by this value.
    if (tab == 1) eng::debugLog("bannerScale  =%f", static_cast<double>((h - t.height) / 7.0f / 140.0f));

    // Handlers go by row number alone and serve all four tabs; buyRow takes the tab from
    // currentTab.
    static constexpr std::array<Handler, kMaxRows> kRowHandlers = {
        &UpgradePage::btnUpgrade_1_Callback, &UpgradePage::btnUpgrade_2_Callback,
        &UpgradePage::btnUpgrade_3_Callback, &UpgradePage::btnUpgrade_4_Callback,
        &UpgradePage::btnUpgrade_5_Callback, &UpgradePage::btnUpgrade_6_Callback};

    // After a tab switch these still point at the removed rows. Clearing them all matters most
    // from six rows to five, where the loop below would leave the sixth entry untouched.
    rowBanners.fill(nullptr);
    rowIcons.fill(nullptr);
    rowButtons.fill(nullptr);
    rowPriceLabels.fill(nullptr);
    rowLevelLabels.fill(nullptr);
    rowDescLabels.fill(nullptr);

    const int rows = rowCount(tab);
    eng::Size b; // the first banner's size: every row is one first-banner height below the one above
    for (int k = 1; k <= rows; ++k) {
        const size_t i = static_cast<size_t>(k - 1);
        const RowContent& content = kRows[static_cast<size_t>(tab - 1)][i];

        eng::Sprite* banner = eng::Sprite::create("upgradeui/banner_1.png");
        if (k == 1) b = banner->getContentSize();
        banner->setName(indexed("rowBanners", k - 1));
        // Row k is centred k - 0.5 banner heights below the tabs. With h = 960, tabs 60 high and
        // banners 120 high, row 1 is at 840 and row 3 at 960 - 60 - 300 = 600.
        banner->setPosition(w * 0.5f, h - t.height - b.height * (static_cast<float>(k) - 0.5f));
        innerPanel->addChild(banner);
        // What follows is placed in the banner's own coordinates, so it is measured from this
        // banner's size and not from the screen's.
        const eng::Size bs = banner->getContentSize();

        eng::Sprite* icon = eng::Sprite::create(content.icon);
        icon->setName(indexed("rowIcons", k - 1));
        const eng::Size is = icon->getContentSize();
        icon->setPosition(is.width * 0.5f + 20.0f, bs.height * 0.5f);
        banner->addChild(icon);

        eng::Button* button = eng::Button::create("upgradeui/btn_upgrade.png", "", "");
        button->setName(indexed("rowButtons", k - 1));
        button->setPosition(bs.width - button->getContentSize().width * 0.5f - 20.0f, bs.height * 0.5f);
        banner->addChild(button);

        // A placeholder, as is "LEVEL 1" below; refreshAllUpgradeMoney replaces both.
        eng::Label* price = rowLabel("$  200", "font/Impact.ttf", 38, eng::Color4B{253, 208, 0, 255});
        price->setName(indexed("rowPriceLabels", k - 1));
        price->setAnchorPoint(eng::Vec2(0.0f, 0.5f));
        price->setPosition(180.0f, bs.height * 0.2f);
        banner->addChild(price);

        eng::Label* level = rowLabel("LEVEL 1", "font/Impact.ttf", 26, eng::Color4B{253, 255, 255, 255});
        level->setName(indexed("rowLevelLabels", k - 1));
        // The level is a child of the icon, so this x is the middle of the icon, not of the
        // banner.
        level->setPosition(is.width * 0.5f, 30.0f);
        icon->addChild(level);

        eng::Label* desc =
            rowLabel(content.description, "font/Impact.ttf", 20, eng::Color4B{255, 255, 255, 255});
        desc->setName(indexed("rowDescLabels", k - 1));
        desc->setAnchorPoint(eng::Vec2(0.0f, 0.5f));
        desc->setPosition(180.0f, bs.height * 0.6f);
        desc->setMaxLineWidth(180.0f);
        desc->setLineBreakWithoutSpace(true);
        banner->addChild(desc);

        rowBanners[i] = banner;
        rowIcons[i] = icon;
        rowButtons[i] = button;
        rowPriceLabels[i] = price;
        rowLevelLabels[i] = level;
        rowDescLabels[i] = desc;
    }

    // A new BACK with every build: after tab switches identical buttons lie on top of one another, and
    // whichever takes the touch does the same.
    eng::Button* back = eng::Button::create("upgradeui/btn_1.png", "", "");
    back->setTitleText("BACK");
    back->setTitleFontSize(28);
    back->setPosition(w * 0.7f, 100.0f);
    // Added to the layer and not to innerPanel, so clearing the panel on a tab switch leaves it in
    // place.
    addChild(back);
    backButton = back;
    bindButton(back, &UpgradePage::btnBackToMenuCallback);

    for (int k = 1; k <= rows; ++k)
        bindButton(rowButtons[static_cast<size_t>(k - 1)], kRowHandlers[static_cast<size_t>(k - 1)]);
}

// Rewrites texts in place and creates no nodes, so it can run after each purchase. Every row that
// rowCount reports must have a level that levelField finds, because the level is read without a
// test.
void UpgradePage::refreshAllUpgradeMoney() {
    const int rows = rowCount(currentTab);
    for (int k = 1; k <= rows; ++k) {
        const int* level = levelField(currentTab, k);
        if (eng::Label* price = rowPriceLabels[static_cast<size_t>(k - 1)])
            price->setString(format("$  %lld", upgrades::priceOf(*level)));
    }
    for (int k = 1; k <= rows; ++k) {
        const int* level = levelField(currentTab, k);
        if (eng::Label* label = rowLevelLabels[static_cast<size_t>(k - 1)])
            label->setString(format("LEVEL  %lld", *level));
    }
    if (coinLabel) coinLabel->setString(format("%lld", DateSave::money));
}

// The order matters: the old rows go first, buildTab then replaces the pointers to them and sets
// currentTab, and only then can the refresh match labels with levels. Pressing the tab already
// shown rebuilds it in the same way.
void UpgradePage::switchTab(int tab) {
    innerPanel->removeAllChildren();
    buildTab(tab);
    refreshAllUpgradeMoney();
}

void UpgradePage::btnTop_1_Callback(eng::Ref*, eng::Button::TouchEventType type, eng::Button*) {
    if (type == eng::Button::TouchEventType::ENDED) switchTab(1);
}
void UpgradePage::btnTop_2_Callback(eng::Ref*, eng::Button::TouchEventType type, eng::Button*) {
    if (type == eng::Button::TouchEventType::ENDED) switchTab(2);
}
void UpgradePage::btnTop_3_Callback(eng::Ref*, eng::Button::TouchEventType type, eng::Button*) {
    if (type == eng::Button::TouchEventType::ENDED) switchTab(3);
}
void UpgradePage::btnTop_4_Callback(eng::Ref*, eng::Button::TouchEventType type, eng::Button*) {
    if (type == eng::Button::TouchEventType::ENDED) switchTab(4);
}

void UpgradePage::btnBackToMenuCallback(eng::Ref*, eng::Button::TouchEventType type, eng::Button*) {
    if (type != eng::Button::TouchEventType::ENDED) return;
    // The old count is kept for the ad test below: at 3 the save receives 4, yet 3 % 3 == 0 still
    // shows the ad.
    const int before = DateSave::playTime;
    DateSave::playTime = DateSave::addToCounter(before, 1);
    DateSave::saveData();
    if (before % 3 == 0) AdmobHelper::showAdsShop();
    flow::screens().goToMenu();
}

void UpgradePage::pressBackKey() {
    // Passes ENDED so that the handler does not ignore the call; it uses neither of the two null
    // arguments.
    btnBackToMenuCallback(nullptr, eng::Button::TouchEventType::ENDED, nullptr);
}

// Buys one level for a row counted from 1. A purchase that is refused changes nothing and gives no
// message.
void UpgradePage::buyRow(int row) {
    // Row 6 exists on the gun tab only; levelField is null for it elsewhere.
    if (int* level = levelField(currentTab, row)) {
        // Levels below 1 only come from a corrupt save; refusing them keeps a zero or negative price from
        // handing out levels or coins.
        if (*level >= 1 && *level <= kTopLevel - 1 && upgrades::priceOf(*level) <= DateSave::money) {
            // The charge comes before the level is raised, because priceOf works from the current
            // level and would otherwise give the price of the following one. The test above keeps
            // the price within the coins owned, so the balance cannot fall below zero.
            DateSave::money -= static_cast<int>(upgrades::priceOf(*level));
            *level += 1;
            // Saved once both values have changed, so the charge and the new level are stored
            // together.
            DateSave::saveData();
        }
    }
    refreshAllUpgradeMoney();
}

// The row is fixed here and the tab is looked up at the press: on tab 3, the second row's button
// buys levelField(3, 2).
void UpgradePage::btnUpgrade_1_Callback(eng::Ref*, eng::Button::TouchEventType type, eng::Button*) {
    if (type == eng::Button::TouchEventType::ENDED) buyRow(1);
}
void UpgradePage::btnUpgrade_2_Callback(eng::Ref*, eng::Button::TouchEventType type, eng::Button*) {
    if (type == eng::Button::TouchEventType::ENDED) buyRow(2);
}
void UpgradePage::btnUpgrade_3_Callback(eng::Ref*, eng::Button::TouchEventType type, eng::Button*) {
    if (type == eng::Button::TouchEventType::ENDED) buyRow(3);
}
void UpgradePage::btnUpgrade_4_Callback(eng::Ref*, eng::Button::TouchEventType type, eng::Button*) {
    if (type == eng::Button::TouchEventType::ENDED) buyRow(4);
}
void UpgradePage::btnUpgrade_5_Callback(eng::Ref*, eng::Button::TouchEventType type, eng::Button*) {
    if (type == eng::Button::TouchEventType::ENDED) buyRow(5);
}
// Bound only where a tab has six rows.
void UpgradePage::btnUpgrade_6_Callback(eng::Ref*, eng::Button::TouchEventType type, eng::Button*) {
    if (type == eng::Button::TouchEventType::ENDED) buyRow(6);
}
