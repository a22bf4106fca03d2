// A window resized or a phone turned in the middle of a screen: that screen keeps the shape it was built
// for, every overlay opened over it later takes that same shape, and the next screen takes the new one.
#include "support/GameFixture.h"

#include "Dumps.h"
#include "battle/BattleScene.h"
#include "menus/EndUiScene.h"
#include "menus/FirstPage.h"

namespace {

using menutest::GameFixture;

class ResizeMidScreen : public GameFixture {
protected:
    void resize(int width, int height) {
        eng::InputEvent e;
        e.kind = eng::InputEvent::Kind::Resized;
        e.width = width;
        e.height = height;
        tick(1, {e});
    }
    static eng::Vec2 worldCentre(eng::Node* n) {
        const eng::Size s = n->getContentSize();
        return n->convertToWorldSpace({s.width * 0.5f, s.height * 0.5f});
    }
    static float dumpedHeight() { return app::sceneDump(0)["visibleSize"][1].get<float>(); }
};

TEST_F(ResizeMidScreen, OverlaysTakeTheShapeOfTheScreenTheyCoverAndTheNextScreenTheNewOne) {
    launch({640, 960});
    resize(600, 1000); // 3:5, 1067 units high for a screen built now
    ASSERT_EQ(eng::Director::getInstance()->getVisibleSize(), eng::Size(640, 1067));
    EXPECT_EQ(dumpedHeight(), 960);

    // The menu was built for 960: the achievements page laid over it covers it exactly.
    static_cast<FirstPage*>(screenLayer())->addAchievementPage();
    eng::Node* page = node("achievementPage");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getContentSize(), eng::Size(640, 960));
    EXPECT_EQ(worldCentre(page), eng::Vec2(320, 480));

    // A battle built now has the new shape; turned back to 640 x 960 before the pause, the pause and
    // results panels still centre on the battle as it was built, over the squad button as there.
    eng::Director::getInstance()->replaceScene(BattleScene::createBattleScene());
    tick();
    auto* battle = static_cast<BattleScene*>(screenLayer());
    EXPECT_EQ(scene()->getContentSize(), eng::Size(640, 1067));
    resize(640, 960);
    EXPECT_EQ(dumpedHeight(), 1067);
    battle->btnPasueInGameCallback(nullptr, eng::Button::TouchEventType::ENDED);
    tick();
    ASSERT_NE(endUi, nullptr);
    EXPECT_EQ(endUiSceneVisibleSize, eng::Size(640, 1067));
    EXPECT_EQ(endUi->getContentSize(), eng::Size(640, 1067));
    EXPECT_EQ(worldCentre(endUi->overlayPanel), eng::Vec2(320, 533.5f));
    battle->btnResumeInGameCallback(nullptr, eng::Button::TouchEventType::ENDED);
    battle->AddEndUi();
    tick();
    EXPECT_EQ(worldCentre(endUi->overlayPanel), eng::Vec2(320, 533.5f));

    // The next screen is built for the window as it is now.
    eng::Director::getInstance()->replaceScene(FirstPage::createFirstPageScene());
    tick();
    EXPECT_EQ(firstUiVisibleSize, eng::Size(640, 960));
    EXPECT_EQ(dumpedHeight(), 960);
}

} // namespace
