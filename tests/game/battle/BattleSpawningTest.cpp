#include "FieldSupport.h"
#include "support/BattleFixture.h"

#include <tuple>
#include <vector>

namespace {

struct Spawned {
    float x;
    float y;
    int kind;
    const char* walkPrefix;
    int z;
};

// What one addZombieByType call added: world position, kind, starting walk clip and z-order.
std::vector<Spawned> spawnedSince(const BattleScene& battle, size_t before) {
    std::vector<Spawned> out;
    for (size_t i = before; i < battle.zombieList.size(); ++i) {
        const ZombieObject* z = battle.zombieList.at(i);
        out.push_back({z->worldX, z->worldY, z->zombieType, z->walkPrefix.c_str(), z->getLocalZOrder()});
    }
    return out;
}

struct Expected {
    float x;
    float y; // above B = H + 100 + F
    int kind;
    std::string startPrefix; // the walk clip the zombie starts with
    int z;
};

std::vector<Expected> column(int n, float f, int kind, const std::string& prefix) {
    std::vector<Expected> out;
    for (int i = 0; i < n; ++i)
        out.push_back({f * 640, 100.0f * static_cast<float>(i), kind, prefix, 66 - i});
    return out;
}

std::vector<Expected> row(int n, float f, int kind, const std::string& prefix) {
    std::vector<Expected> out;
    for (int i = 0; i < n; ++i)
        out.push_back({f * 640 + 60.0f * static_cast<float>(i), 0, kind, prefix, 66 - i});
    return out;
}

std::vector<Expected> wedge(int rightKind, const std::string& rightPrefix, int leftKind,
                            const std::string& leftPrefix) {
    std::vector<Expected> out;
    for (int i = 1; i <= 3; ++i)
        out.push_back({320 + 60.0f * static_cast<float>(i), 70.0f * static_cast<float>(i), rightKind,
                       rightPrefix, 66 - i});
    for (int i = 1; i <= 3; ++i)
        out.push_back({320 - 60.0f * static_cast<float>(i), 70.0f * static_cast<float>(i), leftKind,
                       leftPrefix, 66 - i});
    return out;
}

} // namespace

// Every formation type, the default for types outside 1..30, and the fixed waves that override the type.
TEST_F(BattleRun, EveryFormationTypeAndWave) {
    start();
    const std::string z1 = "zombie1_move_", z2 = "zombie2_move_", z3 = "zombie3_move_";
    struct Case {
        int frame;
        int type;
        std::vector<Expected> zombies;
    };
    const std::vector<Case> cases = {
        {401, 1, column(2, 0.5f, 1, z1)},  {401, 2, column(2, 0.3f, 1, z1)},
        {401, 3, column(2, 0.8f, 1, z1)},  {401, 4, row(2, 0.25f, 1, z1)},
        {401, 5, row(2, 0.5f, 1, z1)},     {401, 6, row(2, 0.6f, 1, z1)},
        {401, 7, column(5, 0.5f, 1, z1)},  {401, 8, row(6, 0.25f, 1, z1)},
        {401, 9, wedge(1, z1, 1, z1)},     {401, 10, wedge(1, z1, 1, z1)},
        {401, 11, column(5, 0.5f, 2, z2)}, {401, 12, row(6, 0.25f, 2, z2)},
        {401, 13, wedge(2, z2, 2, z2)},    {401, 14, row(2, 0.25f, 2, z2)},
        {401, 15, row(2, 0.5f, 2, z2)},    {401, 16, row(2, 0.6f, 2, z2)},
        {401, 17, column(5, 0.5f, 2, z2)}, {401, 18, row(6, 0.25f, 2, z2)},
        {401, 19, wedge(2, z2, 1, z2)},    {401, 20, wedge(2, z2, 1, z2)},
        {401, 21, column(5, 0.5f, 3, z3)}, {401, 22, row(6, 0.25f, 3, z3)},
        {401, 23, wedge(3, z3, 3, z3)},    {401, 24, row(2, 0.25f, 3, z3)},
        {401, 25, row(2, 0.5f, 3, z3)},    {401, 26, row(2, 0.6f, 3, z3)},
        {401, 27, column(5, 0.5f, 3, z3)}, {401, 28, row(6, 0.25f, 3, z3)},
        {401, 29, wedge(3, z3, 1, z3)},    {401, 30, wedge(3, z3, 1, z3)},
        {401, 0, column(5, 0.5f, 1, z1)},  {401, -1, column(5, 0.5f, 1, z1)},
        {401, 31, column(5, 0.5f, 1, z1)}, {1000, 3, wedge(1, z1, 1, z1)},
        {1600, 28, wedge(1, z1, 1, z1)},   {2000, 1, column(5, 0.5f, 1, z1)},
        {3000, 1, wedge(2, z2, 1, z2)},    {3600, 1, wedge(2, z2, 1, z2)},
        {3800, 1, wedge(2, z2, 1, z2)},    {5000, 1, column(5, 0.5f, 3, z3)},
        {5600, 1, row(6, 0.25f, 3, z3)},   {5601, 1, column(2, 0.5f, 1, z1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame << " type " << c.type);
        // Zombies of earlier cases would scroll away at this frame count; start each case empty.
        for (size_t i = 0; i < battle->zombieList.size(); ++i)
            battle->zombieList.at(i)->removeFromParent();
        battle->zombieList.clear();
        battle->frameCounter = c.frame;
        const float B = battle->visibleSize.height + 100 + static_cast<float>(c.frame);
        const size_t before = battle->zombieList.size();
        battle->addZombieByType(c.type);
        const auto got = spawnedSince(*battle, before);
        ASSERT_EQ(got.size(), c.zombies.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(got[i].x, c.zombies[i].x);
            EXPECT_FLOAT_EQ(got[i].y, B + c.zombies[i].y);
            EXPECT_EQ(got[i].kind, c.zombies[i].kind);
            EXPECT_EQ(got[i].z, c.zombies[i].z);
            EXPECT_EQ(battle->zombieList.at(before + i)->getParent(), battle);
        }
        // The starting walk clip shows from the first step: a frame later the formation still stands
        // above the top edge, so nothing has left the list.
        tick();
        for (size_t i = 0; i < got.size(); ++i) {
            const ZombieObject* z = battle->zombieList.at(before + i);
            EXPECT_EQ(z->bodySprite->getImageName().rfind(c.zombies[i].startPrefix, 0), 0u)
                << i << " shows " << z->bodySprite->getImageName();
        }
    }
}

// A draw of exactly 1.0 gives the extra value k + 1, for which each spawner adds nothing.
TEST_F(BattleRun, ADrawOfExactlyOneSpawnsNothing) {
    start();
    battle->frameCounter = 401;
    const size_t boxes = battle->boxList.size();
    const size_t tools = battle->toolList.size();
    const size_t survivors = battle->survivorList.size();

    makeDrawExactlyOne(gameRandom());
    battle->addRandomBoxObject();
    EXPECT_EQ(battle->boxList.size(), boxes);

    makeDrawExactlyOne(gameRandom());
    battle->addWeaponObject(300, 2000, 1);
    EXPECT_EQ(battle->toolList.size(), tools);

    // The survivor's type is its second draw (the first is its x).
    makeDrawExactlyOne(gameRandom(), 2);
    battle->addRandomSurvivor(1);
    EXPECT_EQ(battle->survivorList.size(), survivors);

    // The crate reseeds from the clock first: a second whose first draw is exactly 1.0.
    GameRandom probe;
    probe.seed(kSecondDrawingOne);
    ASSERT_EQ(probe.fraction(), 1.0f);
    eng::setWallClockOverride(kSecondDrawingOne);
    battle->addToolObject(300, 2000, 1);
    EXPECT_EQ(battle->toolList.size(), tools);

    // And just below 1.0 each spawns its last regular kind.
    gameRandom().seed(1);
    battle->addRandomBoxObject();
    EXPECT_EQ(battle->boxList.size(), boxes + 1);
}

// The crate draw reseeds with the whole second: two draws within one second give the same crate.
TEST_F(BattleRun, TwoCrateDrawsWithinOneSecondAreTheSameCrate) {
    start();
    eng::setWallClockOverride(1700000123);
    battle->addToolObject(200, 3000, 1);
    gameRandom().next(); // draws in between do not matter
    battle->addToolObject(400, 3000, 1);
    ASSERT_EQ(battle->toolList.size(), 2u);
    const ToolObject* first = battle->toolList.at(0);
    const ToolObject* second = battle->toolList.at(1);
    EXPECT_EQ(first->toolKind, second->toolKind);
    EXPECT_GE(first->toolKind, 7);
    EXPECT_LE(first->toolKind, 11);
    EXPECT_EQ(first->bodySprite->getImageName(), "box_tool_" + std::to_string(first->toolKind - 6) + ".png");
    // The crate's shadow hangs under its picture, centred on its bottom edge.
    const eng::Node* shadow = first->bodySprite->getChildByName("shadowSprite");
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->getLocalZOrder(), -1);
    EXPECT_FLOAT_EQ(shadow->getPositionX(), first->bodySprite->getContentSize().width * 0.5f);
    EXPECT_FLOAT_EQ(shadow->getScale(), 1.8f);
    EXPECT_EQ(first->getLocalZOrder(), 89);
}

// Survivor life by the saved level of its type; levels outside 1..3 keep the survivor's 3 of 3.
TEST_F(BattleRun, SurvivorLifeBySavedLevel) {
    const std::pair<int, int> cases[] = {{0, 3}, {1, 3}, {2, 4}, {3, 5}, {4, 3}};
    for (const auto& [level, life] : cases) {
        SCOPED_TRACE(level);
        store({{"survival_state_1", level},
               {"survival_state_2", level},
               {"survival_state_3", level},
               {"survival_state_4", level},
               {"survival_state_5", level}});
        start();
        battle->frameCounter = 401;
        gameRandom().seed(42);
        battle->addRandomSurvivor(1);
        ASSERT_EQ(battle->survivorList.size(), 1u);
        const SurvivorObject* s = battle->survivorList.at(0);
        EXPECT_EQ(s->maxLife, life);
        EXPECT_EQ(s->life, life);
        EXPECT_EQ(s->getLocalZOrder(), 166);
        EXPECT_GE(s->worldX, 160);
        EXPECT_LE(s->worldX, battle->visibleSize.width - 160);
        EXPECT_FLOAT_EQ(s->worldY, battle->visibleSize.height + 100 + 401);
    }
}

// A drop is a coin 20 px left and a star 20 px right of the point; any flag but 1 drops nothing.
TEST_F(BattleRun, CoinAndStarDrop) {
    start();
    battle->addCoinObject(300, 2000, 0);
    battle->addCoinObject(300, 2000, 2);
    EXPECT_EQ(battle->coinList.size(), 0u);
    battle->addCoinObject(300, 2000, 1);
    ASSERT_EQ(battle->coinList.size(), 2u);
    const Coin* coin = battle->coinList.at(0);
    const Coin* star = battle->coinList.at(1);
    EXPECT_EQ(std::tie(coin->kind, star->kind), std::make_tuple(1, 2));
    EXPECT_FLOAT_EQ(coin->worldX, 280);
    EXPECT_FLOAT_EQ(star->worldX, 320);
    EXPECT_FLOAT_EQ(coin->bodySprite->getScale(), 0.5f);
    EXPECT_FLOAT_EQ(star->bodySprite->getScale(), 1.0f);
    EXPECT_EQ(coin->getLocalZOrder(), 88);
    // They lie on the ground: one frame later they have scrolled with it.
    const int F = battle->frameCounter;
    tick();
    EXPECT_FLOAT_EQ(coin->bodySprite->getPositionY(), 2000.0f - static_cast<float>(F + 1));
}

// The cadence of a run with a pinned clock: box and formation every 200 frames, weapon pickups every 660
// (born 760 px above the top edge at frame 660), survivors every 1070.
TEST_F(BattleRun, SpawnCadence) {
    start();
    myHero->isShellActive = true; // projectiles must not end the run before frame 1070
    const float H = battle->visibleSize.height;
    runToFrame(199);
    EXPECT_EQ(battle->zombieList.size(), 0u);
    EXPECT_EQ(battle->boxList.size(), 0u);
    runToFrame(200);
    ASSERT_EQ(battle->boxList.size(), 1u);
    ASSERT_EQ(battle->zombieList.size(), 2u);
    EXPECT_FLOAT_EQ(battle->zombieList.at(0)->worldX, 320);
    EXPECT_FLOAT_EQ(battle->zombieList.at(1)->worldX, 320);
    // Born at B = H + 100 + 200, and walked half a pixel in the same frame's zombie pass.
    EXPECT_FLOAT_EQ(battle->zombieList.at(0)->worldY, H + 300 - 0.5f);
    EXPECT_FLOAT_EQ(battle->zombieList.at(1)->worldY, H + 400 - 0.5f);
    const BoxObject* box = battle->boxList.at(0);
    EXPECT_TRUE(box->worldX == 150 || box->worldX == battle->visibleSize.width - 150);
    EXPECT_GE(box->worldY, H + 200);
    EXPECT_LE(box->worldY, H + 210);

    runToFrame(659);
    EXPECT_EQ(battle->toolList.size(), 0u);
    runToFrame(660);
    ASSERT_EQ(battle->toolList.size(), 1u);
    const ToolObject* weapon = battle->toolList.at(0);
    EXPECT_FLOAT_EQ(weapon->worldY, H + 1420);
    EXPECT_FLOAT_EQ(weapon->bodySprite->getPositionY(), H + 760);
    EXPECT_GE(weapon->toolKind, 1);
    EXPECT_LE(weapon->toolKind, 6);
    EXPECT_EQ(weapon->bodySprite->getChildByName("shadowSprite"), nullptr);

    runToFrame(1069);
    EXPECT_EQ(battle->survivorList.size(), 0u);
    runToFrame(1070);
    ASSERT_EQ(battle->survivorList.size(), 1u);
    EXPECT_FLOAT_EQ(battle->survivorList.at(0)->worldY, H + 1170);
}

// Each survivor type reads its own saved level: with one type at level 3 and the rest at level 1, only
// survivors of that type get 5 of 5.
TEST_F(BattleRun, SurvivorLifeReadsTheLevelOfItsOwnType) {
    for (int raised = 1; raised <= 5; ++raised) {
        SCOPED_TRACE(raised);
        std::map<std::string, int> levels;
        for (int t = 1; t <= 5; ++t)
            levels["survival_state_" + std::to_string(t)] = t == raised ? 3 : 1;
        store(levels);
        start();
        battle->frameCounter = 401;
        bool seen[6] = {};
        for (int seed = 1; seed <= 200 && !(seen[1] && seen[2] && seen[3] && seen[4] && seen[5]); ++seed) {
            gameRandom().seed(seed);
            battle->addRandomSurvivor(1);
            const SurvivorObject* s = battle->survivorList.at(battle->survivorList.size() - 1);
            ASSERT_GE(s->survivorType, 1);
            ASSERT_LE(s->survivorType, 5);
            seen[s->survivorType] = true;
            const int life = s->survivorType == raised ? 5 : 3;
            EXPECT_EQ(s->maxLife, life) << "type " << s->survivorType;
            EXPECT_EQ(s->life, life) << "type " << s->survivorType;
        }
        for (int t = 1; t <= 5; ++t)
            EXPECT_TRUE(seen[t]) << "no survivor of type " << t << " was drawn";
    }
}
