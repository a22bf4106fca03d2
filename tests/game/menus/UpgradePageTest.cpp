/*
 * Plays the upgrade shop through a launched game: the helpers enter it by the menu's UPGRADE
 * button, pick a tab, press a row and compare the result in three places, namely the DateSave
 * fields, the key-value store and the labels on screen. Tests that start from a given save write
 * it to the store before entering, because the launch on the way in is what brings it into play.
 * Tabs and rows are numbered from 1 in the helpers and from 0 in the page's arrays. The later
 * tests cover layout, the rebuilding of tabs, and what BACK saves and triggers on the way out.
 */
#include "support/GameFixture.h"

#include "assets/Font.h"
#include "base/Log.h"
#include "menus/UpgradePage.h"
#include "scene/Sprite.h"

#include <array>

namespace {

using menutest::GameFixture;

class Shop : public GameFixture {
protected:
    // Launches the game and goes through UPGRADE into the shop, as a player does.
    void enterShop(eng::Size device = {640, 960}) {
        launch(device);
        tapNode(button("UPGRADE"));
        finishTransition();
        ASSERT_EQ(screenName(), "UpgradePage");
    }
    // Null on any other screen, so the helpers that press rows and tabs may be used only while the
    // shop is showing.
    UpgradePage* shop() { return dynamic_cast<UpgradePage*>(screenLayer()); }
    // Takes the row number as the player counts it, so row 1 is rowButtons[0]. Callers keep within
    // 1 to rowCount of the tab on show.
    void pressRow(int row) { tapNode(shop()->rowButtons[static_cast<size_t>(row - 1)]); }
    void pressTab(int tab) { tapNode(shop()->tabButtons[static_cast<size_t>(tab - 1)]); }
    // Collects all the matching buttons below the shop layer, since a lookup by title hands back a
    // single one and could not tell one BACK from four.
    int countBackButtons() {
        std::vector<eng::Button*> found;
        menutest::findButtons(shop(), "BACK", found);
        return static_cast<int>(found.size());
    }
    // The fallback of -99 is a value no test expects, so a key that was never written cannot pass
    // for a saved number.
    int storedInt(const char* key) { return eng::KeyValueStore::getInstance()->getIntegerForKey(key, -99); }
};

TEST_F(Shop, PurchaseTable) {
    struct Case {
        int level;
        int coins;
        int levelAfter;
        int coinsAfter;
        const char* priceShown;
    };
    // A step costs 500 times the current level. Level 2 with 1000 coins therefore pays 1000,
    // reaches level 3 and leaves 0, and the label moves on to 3 * 500 = 1500.
    const Case cases[] = {
        {1, 500, 2, 0, "$  1000"},     // exactly enough
        {1, 499, 1, 499, "$  500"},    // one short: nothing changes
        {2, 1000, 3, 0, "$  1500"},    // the last level
        {3, 9999, 3, 9999, "$  1500"}, // complete: a price still shows, nothing is bought
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " coins " << c.coins);
        dropScreens();
        // Both values must be in the store before enterShop(), whose launch works from the saved
        // state.
        eng::KeyValueStore::getInstance()->setIntegerForKey("role1_gunType_2", c.level);
        eng::KeyValueStore::getInstance()->setIntegerForKey("money", c.coins);
        enterShop();
        pressRow(2);
        EXPECT_EQ(DateSave::role1_gunType_2, c.levelAfter);
        EXPECT_EQ(DateSave::money, c.coinsAfter);
        // Index 1 is row 2, the row just pressed; its labels must have been refreshed without a
        // change of tab.
        EXPECT_EQ(labelText("rowPriceLabels[1]"), c.priceShown);
        EXPECT_EQ(labelText("rowLevelLabels[1]"), "LEVEL  " + std::to_string(c.levelAfter));
        EXPECT_EQ(labelText("coinLabel"), std::to_string(c.coinsAfter));
        // Saved at once: the store already holds what the shop shows.
        EXPECT_EQ(storedInt("role1_gunType_2"), c.levelAfter);
        EXPECT_EQ(storedInt("money"), c.coinsAfter);
        // The other rows are untouched.
        EXPECT_EQ(DateSave::role1_gunType_1, 1);
        EXPECT_EQ(DateSave::role1_gunType_3, 1);
    }
}

TEST_F(Shop, ACorruptLevelBelowOneIsNotForSale) {
    // A zero or negative price must not hand out levels or coins.
    for (int level : {0, -4}) {
        SCOPED_TRACE(level);
        dropScreens();
        eng::KeyValueStore::getInstance()->setIntegerForKey("tool_state_1", level);
        eng::KeyValueStore::getInstance()->setIntegerForKey("money", 100);
        enterShop();
        pressTab(2);
        pressRow(1);
        EXPECT_EQ(DateSave::tool_state_1, level);
        EXPECT_EQ(DateSave::money, 100);
    }
}

TEST_F(Shop, TheSameRowButtonBuysWhatTheTabShows) {
    // The purse in memory is made to differ from the stored one, so the purchases below can go
    // through only if the launch reads the store.
    DateSave::money = 0;
    eng::KeyValueStore::getInstance()->setIntegerForKey("money", 2000);
    enterShop();
    pressRow(1); // tab 1: the first gun
    EXPECT_EQ(DateSave::role1_gunType_1, 2);
    pressTab(4);
    pressRow(1); // tab 4: the captain's life
    EXPECT_EQ(DateSave::hero_life_state, 2);
    EXPECT_EQ(DateSave::role1_gunType_1, 2);
    // Two first steps at 500 each, taken from the stored 2000.
    EXPECT_EQ(DateSave::money, 1000);
    EXPECT_EQ(labelText("coinLabel"), "1000");

    // Each row of each tab buys its own field.
    for (int tab = 1; tab <= 4; ++tab) {
        pressTab(tab);
        for (int row = 1; row <= UpgradePage::rowCount(tab); ++row) {
            // Points at the live DateSave value, so the writes below change the state behind a
            // page that is already built. The press must go by that state and not by the labels
            // drawn earlier.
            int* field = UpgradePage::levelField(tab, row);
            ASSERT_NE(field, nullptr);
            *field = 1;
            // Exactly the price of the first step, so a purse of 0 afterwards shows that the row
            // was charged once and in full.
            DateSave::money = 500;
            pressRow(row);
            EXPECT_EQ(*field, 2) << "tab " << tab << " row " << row;
            EXPECT_EQ(DateSave::money, 0);
        }
    }
}

TEST_F(Shop, AllRowsFromLevelOneToThreeCost31500) {
    eng::KeyValueStore::getInstance()->setIntegerForKey("money", 40000);
    enterShop();
    for (int tab = 1; tab <= 4; ++tab) {
        pressTab(tab);
        for (int row = 1; row <= UpgradePage::rowCount(tab); ++row)
            for (int press = 0; press < 3; ++press) // the third press is refused
                pressRow(row);
    }
    // A row costs 500 + 1000 = 1500 up to level 3, and the tabs have 6 + 5 + 5 + 5 = 21 rows,
    // which makes 31500. The 8500 left over would cover any further step, so the third presses are
    // refused because of the level and not for want of coins.
    EXPECT_EQ(DateSave::money, 40000 - 31500);
    for (int tab = 1; tab <= 4; ++tab)
        for (int row = 1; row <= UpgradePage::rowCount(tab); ++row)
            EXPECT_EQ(*UpgradePage::levelField(tab, row), 3) << tab << "/" << row;
}

TEST_F(Shop, TabsShowTheirRowsAndTexts) {
    // The texts are compared character for character, including the curly quotes and the space at
    // the end of one of them. A nullptr fills the sixth place of the five-row tabs and is never
    // compared.
    const std::array<std::array<const char*, 6>, 4> texts = {{
        {"Increase suncha\u2018s power and fire rate!", "Increase UZI's power and fire rate!",
         "Increase double UZI's power and fire rate!", "Increase shotgun's power and fire rate!",
         "Increase rifle\u2018s power and fire rate!", "Increase MINIGUN's power and fire rate!"},
        {"Increase medical effect", "Speed up duration increases", "Increases armor duration ",
         "Increase doping time", "Increase the power of bombing", nullptr},
        {"Survival power and life", "Survival power and life", "Survival power and life",
         "Survival power and life", "Survival power and life", nullptr},
        {"Captain life", "Captain speed", "The power of bombing", "Max survival number", "Earn money easier",
         nullptr},
    }};
    const std::array<const char*, 4> iconPrefix = {"upgradeui/icon_tool_", "upgradeui/icon_support_",
                                                   "upgradeui/icon_role_", "upgradeui/icon_hero_"};
    enterShop();
    // Ends on tab 1 again, so that the sixth row is seen to come back after tabs that have only
    // five.
    for (int tab : {1, 2, 3, 4, 1}) {
        SCOPED_TRACE(tab);
        pressTab(tab);
        UpgradePage* page = shop();
        EXPECT_EQ(page->currentTab, tab);
        const int rows = UpgradePage::rowCount(tab);
        // The panel must hold the current rows and nothing else; rows left from the tab before
        // would raise the count.
        EXPECT_EQ(page->innerPanel->getChildrenCount(), static_cast<size_t>(rows));
        for (int k = 1; k <= 6; ++k) {
            const size_t i = static_cast<size_t>(k - 1);
            if (k > rows) {
                // Only row 6 can get here, which is why the lookup by name below uses the fixed
                // index 5. The field has to be cleared, or it would still point at the previous
                // tab's banner.
                EXPECT_EQ(page->rowBanners[i], nullptr);
                EXPECT_EQ(node("rowBanners[5]"), nullptr);
                continue;
            }
            eng::Label* desc = page->rowDescLabels[i];
            ASSERT_NE(desc, nullptr);
            EXPECT_EQ(desc->getString(), texts[static_cast<size_t>(tab - 1)][i]);
            EXPECT_EQ(page->rowIcons[i]->getImageName(),
                      iconPrefix[static_cast<size_t>(tab - 1)] + std::to_string(k) + ".png");
            EXPECT_EQ(page->rowBanners[i]->getParent(), page->innerPanel);
            EXPECT_EQ(page->rowLevelLabels[i]->getParent(), page->rowIcons[i]);
            EXPECT_EQ(page->rowPriceLabels[i]->getString(), "$  500");
            EXPECT_EQ(page->rowLevelLabels[i]->getString(), "LEVEL  1");
            EXPECT_EQ(node("rowDescLabels[" + std::to_string(k - 1) + "]"), desc);
        }
    }
}

TEST_F(Shop, RowLayoutFollowsThePictureSizes) {
    enterShop(eng::Size{720, 1280});
    UpgradePage* page = shop();
    const float h = 1138;
    const eng::Size t = page->tabButtons[0]->getContentSize();
    ASSERT_GT(t.width, 0);
    // The first tab touches the left edge, while the others end at 320, 480 and 640. With a
    // picture 160 wide the centres would be 80, 240, 400 and 560, side by side without gaps.
    const std::array<float, 4> tabX = {t.width * 0.5f, 320 - t.width * 0.5f, 480 - t.width * 0.5f,
                                       640 - t.width * 0.5f};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(page->tabButtons[i]->getPosition(), eng::Vec2(tabX[i], h - t.height * 0.5f)) << i;

    const eng::Size b = page->rowBanners[0]->getContentSize();
    ASSERT_GT(b.height, 0);
    for (int k = 1; k <= 6; ++k) {
        const size_t i = static_cast<size_t>(k - 1);
        SCOPED_TRACE(k);
        // Rows are stacked down from the lower edge of the tabs, and the half places the centre:
        // row 1 is half a banner below them, row 2 one and a half.
        EXPECT_FLOAT_EQ(page->rowBanners[i]->getPositionY(),
                        h - t.height - b.height * (static_cast<float>(k) - 0.5f));
        const eng::Size icon = page->rowIcons[i]->getContentSize();
        EXPECT_EQ(page->rowIcons[i]->getPosition(), eng::Vec2(icon.width * 0.5f + 20, b.height * 0.5f));
        const eng::Size button = page->rowButtons[i]->getContentSize();
        EXPECT_EQ(page->rowButtons[i]->getPosition(),
                  eng::Vec2(b.width - button.width * 0.5f - 20, b.height * 0.5f));
        EXPECT_EQ(page->rowPriceLabels[i]->getPosition(), eng::Vec2(180, b.height * 0.2f));
        // Measured inside the icon, as the level label is its child, while the price above is set
        // by the banner's height.
        EXPECT_EQ(page->rowLevelLabels[i]->getPosition(), eng::Vec2(icon.width * 0.5f, 30));
        const eng::TextStyle& desc = page->rowDescLabels[i]->getStyle();
        EXPECT_FLOAT_EQ(desc.lineWidth, 180);
        EXPECT_TRUE(desc.breakWithoutSpace);
        for (eng::Label* label : {page->rowPriceLabels[i], page->rowLevelLabels[i], page->rowDescLabels[i]}) {
            EXPECT_EQ(label->getStyle().outlineSize, 1);
            EXPECT_EQ(label->getStyle().outlineColor, (eng::Color4B{0, 0, 0, 0}));
            EXPECT_EQ(label->getStyle().alignment, eng::TextHAlignment::LEFT);
        }
        // A long description wraps at 180 units.
        EXPECT_LE(page->rowDescLabels[i]->getContentSize().width, 180.0f + 2.0f);
    }
    EXPECT_EQ(page->menuCoinIcon->getPosition(), eng::Vec2(60, 100));
    EXPECT_FLOAT_EQ(page->menuCoinIcon->getScale(), 2.0f);
    EXPECT_EQ(page->coinLabel->getPosition(), eng::Vec2(120, 100));
    EXPECT_EQ(page->coinLabel->getLocalZOrder(), 307);
}

// The rows of the label's picture that hold ink, as design heights above the label's parent origin:
// {lowest, highest}. The outline of the row labels has no opacity, so only the glyphs count.
std::pair<float, float> inkSpan(eng::Label* label) {
    // Draws the text again with the label's own string and style, because the content size covers
    // the whole box and says nothing about where the glyphs lie in it.
    const eng::RenderedText text = eng::Font::render(label->getString(), label->getStyle());
    EXPECT_NE(text.texture, nullptr) << label->getString();
    // A failed EXPECT does not end the function, so this return keeps the null texture from being
    // used below.
    if (!text.texture) return {0, 0};
    const eng::Texture& t = *text.texture;
    int top = -1, bottom = -1;
    for (int row = 0; row < t.height; ++row)
        for (int col = 0; col < t.width; ++col)
            if (t.pixels[(static_cast<size_t>(row) * static_cast<size_t>(t.width) +
                          static_cast<size_t>(col)) *
                             4 +
                         3] != 0) {
                // The first inked row fixes the top and each later one pushes the bottom down; one
                // inked pixel settles a row, hence the break.
                if (top < 0) top = row;
                bottom = row;
                break;
            }
    // Picture rows count downwards and design heights upwards, so the result is flipped. For a
    // picture 20 high centred at 50 the box starts at 40; ink in rows 3 to 15 then spans 40 + 19 -
    // 15 = 44 to 40 + 20 - 3 = 57.
    const float boxBottom = label->getPositionY() - label->getAnchorPoint().y * static_cast<float>(t.height);
    return {boxBottom + static_cast<float>(t.height - 1 - bottom),
            boxBottom + static_cast<float>(t.height - top)};
}

TEST_F(Shop, NoRowTextTouchesAnotherAndTheRowsClearBackOnTheShortestScreen) {
    // Every description wraps at 180 into as many lines as its glyphs need; the lowest line must stay
    // above the price beneath it, and the six gun rows must end above BACK on a 640 x 960 screen.
    enterShop();
    for (int tab = 1; tab <= 4; ++tab) {
        pressTab(tab);
        UpgradePage* page = shop();
        for (int k = 1; k <= UpgradePage::rowCount(tab); ++k) {
            SCOPED_TRACE(testing::Message() << "tab " << tab << " row " << k);
            const size_t i = static_cast<size_t>(k - 1);
            const auto desc = inkSpan(page->rowDescLabels[i]);
            const auto price = inkSpan(page->rowPriceLabels[i]);
            // More than one unit must stay free between the lowest ink of the description and the
            // highest ink of the price.
            EXPECT_GT(desc.first, price.second + 1) << page->rowDescLabels[i]->getString();
            EXPECT_LE(desc.second, page->rowBanners[i]->getContentSize().height);
            EXPECT_GE(price.first, 0);
        }
    }
    pressTab(1);
    UpgradePage* page = shop();
    eng::Sprite* last = page->rowBanners[5];
    // Positions are those of the centres, so half the height leads to the lower edge here and to
    // the upper edge of BACK below.
    const float rowsBottom = last->getPositionY() - last->getContentSize().height * 0.5f;
    eng::Button* back = button("BACK");
    EXPECT_GE(rowsBottom, back->getPositionY() + back->getContentSize().height * 0.5f);
}

TEST_F(Shop, EveryTabBuildAddsABackAndTabOneLogsItsBannerScale) {
    std::vector<std::string> lines;
    eng::setLogObserver([&lines](const std::string& line) {
        // A find that may start only at position 0 is a test for the prefix; other log lines are
        // ignored.
        if (line.rfind("bannerScale", 0) == 0) lines.push_back(line);
    });
    enterShop();
    ASSERT_EQ(lines.size(), 1u);
    const float th = shop()->tabButtons[0]->getContentSize().height;
    char expected[64];
    // The height left under the tabs is split into 7 parts and set against 140. With tabs 50 high
    // that is 910 / 7 / 140 = 0.928571. The division stays in float before widening, since
    // printing in double could differ in the last digits.
    std::snprintf(expected, sizeof expected, "bannerScale  =%f",
                  static_cast<double>((960 - th) / 7.0f / 140.0f));
    EXPECT_EQ(lines[0], expected);
    EXPECT_EQ(countBackButtons(), 1);

    pressTab(2);
    pressTab(2); // the tab shown rebuilds the same way
    pressTab(1);
    // One BACK from entering and one from each of the three tab presses. Tab 1 was built twice
    // among those four, hence two log lines.
    EXPECT_EQ(countBackButtons(), 4);
    EXPECT_EQ(lines.size(), 2u);
    // The observer refers to the local vector, so it must be removed before the test returns.
    eng::setLogObserver(nullptr);

    // Whichever BACK takes the touch, it leads to the menu.
    tapNode(button("BACK"));
    finishTransition();
    EXPECT_EQ(screenName(), "FirstPage");
}

TEST_F(Shop, AdvertisementCadenceOverPlayTimes) {
    // Entering pre-loads when playTime is divisible by 3; BACK saves playTime + 1 and then shows the shop
    // advertisement when the value before was divisible by 3.
    launch();
    // The test never sets playTime itself. It starts at 0 and each BACK raises it by one, so the
    // loop variable must keep in step with it.
    for (int playTime = 0; playTime <= 7; ++playTime) {
        SCOPED_TRACE(playTime);
        ASSERT_EQ(DateSave::playTime, playTime);
        // The bridge's counters run on through the test, so each pass compares against what it
        // found. Loads and shows are expected in the passes for 0, 3 and 6.
        const int loadsBefore = bridgeCount("loadAdChaping");
        const int showsBefore = bridgeCount("showAdsShopJni");
        tapNode(button("UPGRADE"));
        finishTransition();
        EXPECT_EQ(bridgeCount("loadAdChaping") - loadsBefore, playTime % 3 == 0 ? 1 : 0);
        tapNode(button("BACK"));
        EXPECT_EQ(storedInt("playTime"), playTime + 1);
        // Checked before the transition finishes, so the advertisement has to be requested by the
        // tap on BACK itself.
        EXPECT_EQ(bridgeCount("showAdsShopJni") - showsBefore, playTime % 3 == 0 ? 1 : 0);
        EXPECT_EQ(bridgeCount("showAdGame"), 0);
        finishTransition();
        EXPECT_EQ(screenName(), "FirstPage");
    }
}

TEST_F(Shop, BackCountsPlayTimeUpToTheTopOfThirtyTwoBitsAndNoFurther) {
    constexpr int kTop = 2147483647;
    // The value one below the top takes the last possible step, the top stays put where one more
    // would overflow a signed int, and -7 simply counts up to -6.
    for (int start : {kTop - 1, kTop, -7}) {
        SCOPED_TRACE(start);
        eng::KeyValueStore::getInstance()->setIntegerForKey("playTime", start);
        enterShop();
        tapNode(button("BACK"));
        EXPECT_EQ(storedInt("playTime"), start == kTop ? kTop : start + 1);
        finishTransition();
        // The screens go first and then the app they ran in, so the next start value meets a fresh
        // launch.
        dropScreens();
        app.reset();
    }
}

TEST_F(Shop, APurchaseIsThereAfterLeavingAndComingBack) {
    // Enough for one first step at 500, which leaves the 200 expected on both screens.
    eng::KeyValueStore::getInstance()->setIntegerForKey("money", 700);
    enterShop();
    pressTab(3);
    pressRow(4);
    tapNode(button("BACK"));
    finishTransition();
    EXPECT_EQ(labelText("coinLabel"), "200"); // the menu reloads the saved state
    DateSave::resetToProcessStart();          // nothing but the store carries it over
    tapNode(button("UPGRADE"));
    finishTransition();
    pressTab(3);
    // Index 3 is the fourth row, the one bought before leaving. With the fields reset, level 2 can
    // only have come from the store, and the price follows from it as 2 * 500.
    EXPECT_EQ(labelText("rowLevelLabels[3]"), "LEVEL  2");
    EXPECT_EQ(labelText("rowPriceLabels[3]"), "$  1000");
    EXPECT_EQ(labelText("coinLabel"), "200");
}

} // namespace
