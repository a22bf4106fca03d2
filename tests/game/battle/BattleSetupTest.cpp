#include "support/BattleFixture.h"

#include "assets/jni/JavaBridge.h"
#include "menus/EndUiScene.h"

#include <cmath>

namespace {

struct LevelCase {
    const char* name;
    std::map<std::string, int> saved;
    int maxLife;
    int life;
    int heroSpeed;
    int coinValue;
    int helicopterShots;
};

int visibleSegments(const BattleScene& battle) {
    int visible = 0;
    for (const eng::Sprite* segment : battle.lifeSegments)
        visible += segment->isVisible() ? 1 : 0;
    return visible;
}

} // namespace

// The saved levels become the run's numbers by the set-up table; other levels take its Other column.
TEST_F(BattleRun, SavedLevelsBecomeBattleParameters) {
    const LevelCase cases[] = {
        {"fresh store", {}, 5, 5, 5, 1, 30},
        {"all hero levels 3",
         {{"hero_life_state", 3}, {"hero_speed_state", 3}, {"hero_coin_value_state", 3}, {"tool_state_5", 3}},
         8,
         8,
         8,
         3,
         50},
        {"levels 2",
         {{"hero_life_state", 2}, {"hero_speed_state", 2}, {"hero_coin_value_state", 2}, {"tool_state_5", 2}},
         6,
         6,
         6,
         2,
         35},
        {"speed level 0", {{"hero_speed_state", 0}}, 5, 5, 0, 1, 30},
        {"other levels keep the stored life",
         {{"hero_life_state", 7},
          {"life_TotalRole", 4},
          {"life_NowRole", 2},
          {"hero_coin_value_state", 9},
          {"tool_state_5", 0}},
         4,
         2,
         5,
         1,
         30},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : std::filesystem::directory_iterator(saveDir))
            std::filesystem::remove(entry);
        eng::KeyValueStore::getInstance()->setDirectory(saveDir.string());
        store(c.saved);
        start();
        nlohmann::json state = dump();
        EXPECT_EQ(state["hero"]["maxLife"], c.maxLife);
        EXPECT_EQ(state["hero"]["life"], c.life);
        EXPECT_EQ(visibleSegments(*battle), std::min(c.life, 8));
        EXPECT_EQ(state["heroSpeed"], c.heroSpeed);
        EXPECT_EQ(state["heroBaseSpeed"], c.heroSpeed);
        EXPECT_EQ(state["coinValue"], c.coinValue);
        ASSERT_EQ(state["helicopterList"].size(), 1u);
        EXPECT_EQ(state["helicopterList"][0]["shotsLeft"], c.helicopterShots);
        // The captain's own gun is what pickups restore.
        EXPECT_EQ(state["savedWeaponType"], 0);
        EXPECT_EQ(state["savedFireInterval"], 12);
        EXPECT_EQ(state["savedMagazineSize"], 6);
    }
}

// With speed level 0 the captain cannot be steered: a touch sets the target but he stays put.
TEST_F(BattleRun, SpeedZeroLeavesTheCaptainStanding) {
    store({{"hero_speed_state", 0}});
    start();
    eng::Vec2 before = myHero->bodySprite->getPosition();
    tick(1, {touchEvent(eng::InputEvent::Kind::TouchesBegan, 300, 900)});
    tick(20);
    EXPECT_EQ(battle->touchTargetY, 900);
    EXPECT_EQ(myHero->bodySprite->getPosition(), before);
}

TEST_F(BattleRun, AdvertisementPreloadOnEveryThirdPlayTime) {
    for (int playTime = 0; playTime <= 4; ++playTime) {
        SCOPED_TRACE(playTime);
        store({{"playTime", playTime}});
        eng::JavaBridge::resetRequestCounts();
        start();
        const auto& counts = eng::JavaBridge::requestCounts();
        auto found = counts.find("loadAdChaping");
        int requests = found == counts.end() ? 0 : found->second;
        EXPECT_EQ(requests, playTime % 3 == 0 ? 1 : 0);
    }
}

// The heads-up display on a 640 x 1138 screen (a 720 x 1280 device).
TEST_F(BattleRun, HeadsUpDisplayLayout) {
    start(720, 1280);
    ASSERT_EQ(battle->visibleSize, eng::Size(640, 1138));
    nlohmann::json state = dump();
    EXPECT_EQ(state["visibleSize"], nlohmann::json({640.0, 1138.0}));

    struct Placed {
        const char* name;
        const eng::Node* node;
        eng::Vec2 at;
        int z;
    };
    const Placed placed[] = {
        {"squadButton", battle->squadButton, {540, 200}, 306},
        {"specialSkillTimer", battle->specialSkillTimer, {540, 100}, 307},
        {"coinIcon", battle->coinIcon, {540, 1088}, 0},
        {"coinCountLabel", battle->coinCountLabel, {570, 1088}, 307},
        {"starIcon", battle->starIcon, {540, 1038}, 0},
        {"starCountLabel", battle->starCountLabel, {570, 1038}, 307},
        {"rightBanner", battle->rightBanner, {620, 569}, 206},
        {"myHero body", myHero->bodySprite, {320, 569}, 0},
    };
    for (const Placed& p : placed) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.node->getPosition(), p.at);
        EXPECT_EQ(p.node->getLocalZOrder(), p.z);
    }
    // The counter text starts at its position: anchored left, vertically centred.
    EXPECT_EQ(battle->coinCountLabel->getAnchorPoint(), eng::Vec2(0, 0.5f));
    EXPECT_EQ(battle->coinCountLabel->getString(), "0");
    EXPECT_EQ(battle->starCountLabel->getString(), "0");
    EXPECT_FALSE(battle->toolTimer->isVisible());
    EXPECT_EQ(battle->toolTimer->getPercentage(), 100);
    EXPECT_EQ(battle->toolTimer->getScale(), 0.6f);
    EXPECT_EQ(battle->specialSkillTimer->getScale(), 0.6f);
    EXPECT_EQ(battle->toolIcon->getLocalZOrder(), -1);
    EXPECT_EQ(battle->specialSkillIcon->getLocalZOrder(), -1);

    // Positions that depend on a picture's size follow the loaded picture.
    eng::Size card = battle->captainCard->getContentSize();
    EXPECT_EQ(battle->captainCard->getPosition(), eng::Vec2(card.width * 0.8f, 1138 - card.height * 0.6f));
    eng::Size pause = battle->pauseButton->getContentSize();
    EXPECT_EQ(battle->pauseButton->getPosition(), eng::Vec2(320, 1138 - pause.height * 0.5f));
    EXPECT_EQ(battle->pauseButton->getLocalZOrder(), 666);
    EXPECT_EQ(battle->progressMarker->getPosition(),
              eng::Vec2(battle->rightBanner->getContentSize().width * 0.5f, 0));

    // Nodes the game keeps in fields carry the field's name.
    for (const char* name : {"pauseButton", "squadButton", "captainCard", "toolTimer", "specialSkillTimer",
                             "coinCountLabel", "starCountLabel", "rightBanner", "coinIcon", "starIcon"})
        EXPECT_NE(battle->getChildByName(name), nullptr) << name;
    EXPECT_NE(battle->captainLifeBar->getChildByName("lifeSegments[7]"), nullptr);

    // The two ground tiles stack without a gap.
    ASSERT_EQ(battle->bgList.size(), 2u);
    float tile = battle->bgList.at(0)->bodySprite->getContentSize().height;
    EXPECT_EQ(battle->bgList.at(0)->worldY, 569);
    EXPECT_EQ(battle->bgList.at(1)->worldY, 569 + tile);

    auto* audio = eng::AudioEngine::getInstance();
    EXPECT_EQ(audio->musicFile(), std::optional<std::string>("sound/bg1.mp3"));
    EXPECT_TRUE(audio->musicLoop());
    EXPECT_EQ(audio->getBackgroundMusicVolume(), 0.5f);
}

// Life segments: maxLife of them fill the bar, all eight exist, lifeRefresh shows `life` of them.
TEST_F(BattleRun, LifeSegmentsAndRefresh) {
    store({{"hero_life_state", 2}});
    start();
    eng::Size bar = battle->captainLifeBar->getContentSize();
    float step = bar.width / 6;
    for (size_t i = 0; i < 8; ++i) {
        const eng::Sprite* segment = battle->lifeSegments[i];
        float width = segment->getContentSize().width;
        EXPECT_FLOAT_EQ(segment->getScaleX(), step / width);
        EXPECT_FLOAT_EQ(segment->getPositionX(), width / 2 + static_cast<float>(i) * step);
        EXPECT_FLOAT_EQ(segment->getPositionY(), bar.height / 2);
    }
    struct RefreshCase {
        int life;
        int visible;
    };
    // 9 and -1 leave the bar as the previous call left it.
    for (RefreshCase c : {RefreshCase{5, 5}, {8, 8}, {9, 8}, {1, 1}, {-1, 1}, {0, 0}, {6, 6}}) {
        myHero->life = c.life;
        battle->lifeRefresh();
        EXPECT_EQ(visibleSegments(*battle), c.visible) << "life " << c.life;
    }
}

// The special skill charges for 5 s (200 frames) and then SpecialSkillReady sets the flag.
TEST_F(BattleRun, SpecialSkillChargesForFiveSeconds) {
    start();
    runToFrame(200);
    EXPECT_FALSE(battle->isSpecialSkillReady);
    EXPECT_GT(battle->specialSkillTimer->getPercentage(), 0);
    runToFrame(201);
    EXPECT_TRUE(battle->isSpecialSkillReady);
    EXPECT_EQ(battle->specialSkillTimer->getPercentage(), 0);
}

// A damaged save with a maximum life of 0 must not size the segments by a division by zero: the bar is
// laid out as for a maximum of 1, and a life of 0 shows no segment.
TEST_F(BattleRun, ZeroMaximumLifeKeepsTheBarFinite) {
    store({{"hero_life_state", 0}, {"life_TotalRole", 0}, {"life_NowRole", 0}});
    start();
    EXPECT_EQ(myHero->maxLife, 0);
    EXPECT_EQ(visibleSegments(*battle), 0);
    const float bar = battle->captainLifeBar->getContentSize().width;
    for (size_t i = 0; i < 8; ++i) {
        const eng::Sprite* segment = battle->lifeSegments[i];
        EXPECT_TRUE(std::isfinite(segment->getScaleX()));
        EXPECT_FLOAT_EQ(segment->getPositionX(),
                        segment->getContentSize().width / 2 + static_cast<float>(i) * bar);
    }
}

// A save whose starting life is 0 (kept as stored under a level outside 1..3) ends the run in set-up's
// own lifeRefresh. The run is then over: the frame loop must stay stopped behind the results panel
// rather than start a field that nobody can play or pause.
TEST_F(BattleRun, AStoredLifeOfZeroEndsTheRunAtSetUpAndTheLoopNeverStarts) {
    store({{"hero_life_state", 0}, {"life_NowRole", 0}});
    start();
    ASSERT_TRUE(battle->isRunEnded);
    ASSERT_NE(endUi, nullptr);
    tick(40);
    EXPECT_EQ(battle->frameCounter, 0);
    EXPECT_EQ(endUi->targetTotals[2], 0) << "the run lasted no frame";
    EXPECT_TRUE(battle->zombieList.empty());
}
