#include "support/BattleFixture.h"

namespace {

// A survivor of `type` waiting where the captain stands, so the next frame's survivor pass lets him join.
SurvivorObject* waitAtCaptain(BattleScene& battle, int type) {
    const eng::Vec2 at = myHero->bodySprite->getPosition();
    auto* s = SurvivorObject::create();
    const std::string n = std::to_string(type);
    s->initWaitSurvivor(at.x, at.y + static_cast<float>(battle.frameCounter), "survivor1_wait.png", type, 0);
    s->initRunSurvivor(at.x, at.y, "survivor" + n + "_move.plist", "survivor" + n + "_move.png",
                       "survivor" + n + "_move_", 6, type, 0.1f);
    s->bodySprite->setPosition(at);
    battle.addChild(s, BattleZ::Squad);
    battle.survivorList.pushBack(s);
    return s;
}

// Where member k of formation 1..3 stands from the captain, by the formations' shapes: place k is in
// row k / 2, on his left for even k and his right for odd k. Formation 1 is a wedge behind him,
// formation 2 two files 60 apart behind him and formation 3 the same files ahead of him, rows 50 apart.
eng::Vec2 expectedOffset(int formation, int k) {
    const int row = k / 2;
    const float side = k % 2 == 0 ? -1.0f : 1.0f;
    static constexpr float wedgeSide[4] = {50, 80, 110, 130};
    static constexpr float wedgeBack[4] = {50, 80, 100, 130};
    const float file = 50.0f * static_cast<float>(row + 1);
    switch (formation) {
    case 1:
        return {side * wedgeSide[row], -wedgeBack[row]};
    case 2:
        return {side * 30, -file};
    default:
        return {side * 30, file};
    }
}

} // namespace

// Survivors who join stand at their formation's places around the captain, whatever the squad's size,
// and stand there again around him once he has walked elsewhere. Rows behind him draw over him, each
// over the row in front (z 167 up to 170); rows ahead draw under him (z 163 down to 160). Their cards
// hang in two columns under the captain's card.
TEST_F(BattleRun, JoinedSurvivorsStandInTheirFormationAroundTheCaptain) {
    for (int formation = 1; formation <= 3; ++formation) {
        for (int size : {1, 3, 8}) {
            SCOPED_TRACE("formation " + std::to_string(formation) + ", " + std::to_string(size) + " members");
            DateSave::resetToProcessStart();
            start();
            battle->squadFormation = formation;
            for (int k = 0; k < size; ++k) {
                waitAtCaptain(*battle, k % 5 + 1);
                tick();
                ASSERT_EQ(battle->squadList.size(), static_cast<size_t>(k + 1)) << "the survivor joined";
            }
            const eng::Vec2 card = battle->captainCard->getPosition();
            const float cardHeight = battle->captainCard->getContentSize().height;
            auto expectPlaces = [&](const char* when) {
                SCOPED_TRACE(when);
                const eng::Vec2 captain = myHero->bodySprite->getPosition();
                for (int k = 0; k < size; ++k) {
                    SCOPED_TRACE("place " + std::to_string(k));
                    SurvivorObject* s = battle->squadList.at(static_cast<size_t>(k));
                    const eng::Vec2 at = s->bodySprite->getPosition();
                    const eng::Vec2 place = captain + expectedOffset(formation, k);
                    EXPECT_EQ(at.x, place.x);
                    EXPECT_EQ(at.y, place.y);
                    const int row = k / 2;
                    EXPECT_EQ(s->getLocalZOrder(), formation == 3 ? 163 - row : 167 + row);
                    const eng::Size panel = s->panelSprite->getContentSize();
                    EXPECT_TRUE(s->panelSprite->isVisible());
                    EXPECT_FLOAT_EQ(s->panelSprite->getPositionX(),
                                    card.x + (k % 2 == 0 ? -0.35f : 0.35f) * panel.width);
                    EXPECT_FLOAT_EQ(s->panelSprite->getPositionY(),
                                    card.y - cardHeight - static_cast<float>(row) * 0.8f * panel.height);
                }
            };
            tick(40);
            expectPlaces("around the captain where he started");

            battle->touchTargetX = 270;
            battle->touchTargetY = 600;
            tick(100);
            ASSERT_EQ(myHero->bodySprite->getPositionX(), 270) << "the captain has arrived";
            ASSERT_EQ(myHero->bodySprite->getPositionY(), 600);
            expectPlaces("around the captain after he moved");
        }
    }
}

// With any other formation no target, card or z-order is set.
TEST_F(BattleRun, NoFormationLeavesTheSquadWhereItIs) {
    start();
    for (int k = 0; k < 3; ++k)
        addMember(*battle, k + 1, {320, 400});
    battle->squadFormation = 4;
    tick(20);
    for (size_t k = 0; k < 3; ++k) {
        SurvivorObject* s = battle->squadList.at(k);
        EXPECT_EQ(s->targetX, 0);
        EXPECT_EQ(s->targetY, 0);
        EXPECT_EQ(s->getLocalZOrder(), 165);
        EXPECT_EQ(s->panelSprite->getPosition(), eng::Vec2(200, 300)) << "where the card was made";
    }
}

// A member walks to its place at 8 (survivor pass) + 5 (squad pass) px per frame, keeps inside the
// clamp lines, and fires on its own cadence: type 1 every 20 frames, 3 shots, 60-frame reload.
TEST_F(BattleRun, SquadMemberWalksAndFires) {
    start();
    SurvivorObject* s = addMember(*battle, 1, {320, 100});
    s->setItSholdBePosition(320, 519);
    battle->squadFormation = 4; // hold the target still
    std::vector<int> shots;
    int last = s->bulletsLeft;
    for (int frame = 1; frame <= 150; ++frame) {
        tick();
        if (s->bulletsLeft < last) shots.push_back(frame);
        last = s->bulletsLeft;
    }
    EXPECT_EQ(s->bodySprite->getPosition(), eng::Vec2(320, 519));
    EXPECT_EQ(shots, (std::vector<int>{20, 40, 60, 140}));

    s->setItSholdBePosition(10, 519);
    tick(60);
    EXPECT_EQ(s->bodySprite->getPositionX(), 120);
}

// The squad button cycles 1 -> 2 -> 3 -> 1 on release only, with its picture and a sound each time.
TEST_F(BattleRun, SquadButtonCycles) {
    start();
    auto press = [&](eng::Button::TouchEventType type) {
        battle->btnChangeSquadeCallback(battle->squadButton, type);
    };
    press(eng::Button::TouchEventType::BEGAN);
    press(eng::Button::TouchEventType::MOVED);
    press(eng::Button::TouchEventType::CANCELED);
    EXPECT_EQ(battle->squadFormation, 1);
    const char* pictures[] = {"squad_2.png", "squad_3.png", "squad_1.png"};
    for (int i = 0; i < 3; ++i) {
        press(eng::Button::TouchEventType::ENDED);
        EXPECT_EQ(battle->squadFormation, (i + 1) % 3 + 1);
        EXPECT_EQ(battle->squadButton->getNormalImage(), pictures[i]);
    }
    EXPECT_EQ(eng::AudioEngine::getInstance()->effectCounts().at("sound/manjoin.mp3"), 3);
    battle->squadFormation = 7;
    press(eng::Button::TouchEventType::ENDED);
    EXPECT_EQ(battle->squadFormation, 7);
    EXPECT_EQ(eng::AudioEngine::getInstance()->effectCounts().at("sound/manjoin.mp3"), 3);
}

// The two initialisers leave two bodies; segments are a third of the bar wide (maxLife 3 at that time),
// so with maxLife raised to 5 afterwards the fourth and fifth stick out past the bar's right end.
TEST_F(BattleRun, SurvivorCardAndBodies) {
    start();
    auto* s = SurvivorObject::create();
    s->initWaitSurvivor(200, 1500, "survivor1_wait.png", 3, 0);
    eng::Sprite* waiting = s->bodySprite;
    s->initRunSurvivor(200, 1500, "survivor3_move.plist", "survivor3_move.png", "survivor3_move_", 6, 3,
                       0.1f);
    s->maxLife = 5;
    s->life = 5;
    s->lifeSurvivorRefresh();
    EXPECT_NE(s->bodySprite, waiting);
    EXPECT_EQ(waiting->getParent(), s);
    EXPECT_EQ(waiting->getPosition(), eng::Vec2(200, 1500));
    EXPECT_EQ(s->magazineSize, 10);
    EXPECT_EQ(s->fireInterval, 10);
    EXPECT_EQ(s->reloadTime, 100);
    EXPECT_EQ(std::string(s->runPrefix), "survivor3_move_");
    EXPECT_FALSE(s->panelSprite->isVisible());
    EXPECT_EQ(s->panelSprite->getScale(), 0.6f);
    EXPECT_EQ(s->panelIcon->getImageName(), "survivor_icon_3.png");

    const float bar = s->lifeBarSprite->getContentSize().width;
    for (size_t k = 0; k < 8; ++k) {
        eng::Sprite* pip = s->lifePips[k];
        float width = pip->getContentSize().width;
        EXPECT_FLOAT_EQ(pip->getPositionX(), width / 2 + static_cast<float>(k) * bar / 3);
        EXPECT_EQ(pip->isVisible(), k < 5);
    }
    EXPECT_GT(s->lifePips[4]->getBoundingBox().getMaxX(), bar);
    // Life outside 1..8 leaves the segments as they were.
    for (int life : {0, -2, 9}) {
        s->life = life;
        s->lifeSurvivorRefresh();
        EXPECT_TRUE(s->lifePips[4]->isVisible());
    }
}
