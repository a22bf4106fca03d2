#include "support/BattleFixture.h"

namespace {

// Places a running survivor of `type` in the squad as the joining rule will.
SurvivorObject* addMember(BattleScene& battle, int type, eng::Vec2 at) {
    auto* s = SurvivorObject::create();
    s->initWaitSurvivor(at.x, at.y, "survivor1_wait.png", type, 0);
    std::string n = std::to_string(type);
    s->initRunSurvivor(at.x, at.y, "survivor" + n + "_move.plist", "survivor" + n + "_move.png",
                       "survivor" + n + "_move_", 6, type, 0.1f);
    battle.addChild(s, 165);
    battle.survivorList.pushBack(s);
    s->RunSurvival();
    battle.squadList.pushBack(s);
    return s;
}

struct Expected {
    float dx;
    float dy;
    int z;
};

} // namespace

// Eight members take the formation's places relative to the captain (read before he steers) with the
// place's z-order, and their cards hang in two columns under the captain's card.
TEST_F(BattleRun, FormationPlacesAndCards) {
    start();
    for (int k = 0; k < 8; ++k)
        addMember(*battle, k % 5 + 1, {320, 400});
    const Expected table[3][8] = {
        {{-50, -50, 167},
         {50, -50, 167},
         {-80, -80, 168},
         {80, -80, 168},
         {-110, -100, 169},
         {110, -100, 169},
         {-130, -130, 170},
         {130, -130, 170}},
        {{-30, -50, 167},
         {30, -50, 167},
         {-30, -100, 168},
         {30, -100, 168},
         {-30, -150, 169},
         {30, -150, 169},
         {-30, -200, 170},
         {30, -200, 170}},
        {{-30, 50, 163},
         {30, 50, 163},
         {-30, 100, 162},
         {30, 100, 162},
         {-30, 150, 161},
         {30, 150, 161},
         {-30, 200, 160},
         {30, 200, 160}},
    };
    const eng::Vec2 card = battle->captainCard->getPosition();
    const float cardHeight = battle->captainCard->getContentSize().height;
    // The captain walks this frame: targets use where he stood before the steering step.
    battle->touchTargetX = 500;
    battle->touchTargetY = 300;
    for (int formation = 1; formation <= 3; ++formation) {
        SCOPED_TRACE(formation);
        battle->squadFormation = formation;
        const eng::Vec2 captain = myHero->bodySprite->getPosition();
        tick();
        for (int k = 0; k < 8; ++k) {
            SCOPED_TRACE(k);
            SurvivorObject* s = battle->squadList.at(static_cast<size_t>(k));
            const Expected& e = table[formation - 1][k];
            EXPECT_EQ(s->targetX, captain.x + e.dx);
            EXPECT_EQ(s->targetY, captain.y + e.dy);
            EXPECT_EQ(s->getLocalZOrder(), e.z);
            eng::Size panel = s->panelSprite->getContentSize();
            EXPECT_TRUE(s->panelSprite->isVisible());
            EXPECT_FLOAT_EQ(s->panelSprite->getPositionX(),
                            card.x + (k % 2 == 0 ? -0.35f : 0.35f) * panel.width);
            EXPECT_FLOAT_EQ(s->panelSprite->getPositionY(),
                            card.y - cardHeight - static_cast<float>(k / 2) * 0.8f * panel.height);
        }
    }
    // Any other formation sets no target, card or z-order.
    battle->squadFormation = 4;
    SurvivorObject* first = battle->squadList.at(0);
    float targetX = first->targetX;
    tick();
    EXPECT_EQ(first->targetX, targetX);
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
