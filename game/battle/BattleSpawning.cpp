/*
 * Decides when and where boxes, zombie formations, pickups and survivors enter the battle. Two
 * entry points test frameCounter against fixed intervals, draw positions and types from the shared
 * random generator, and hand them to the add methods. Positions are in world coordinates, which
 * run ahead of the screen by one pixel per frame, so frameCounter is added to the height to land
 * above the visible top. A formation type passes through the scripted waves, then a table, and
 * only then becomes single zombies. Each new object goes both onto the layer and into its list,
 * which the frame loop relies on to move and later remove it.
 */
#include "assets/ImagePreloader.h"
#include "base/Clock.h"
#include "battle/BattleScene.h"
#include "rules/GameRandom.h"
#include "state/Upgrades.h"

namespace {

// A zombie kind as a formation passes it: the walk clip it starts with and the kind it is.
struct FormationZombie {
    const char* atlas;
    const char* picture;
    const char* prefix;
    unsigned frames;
    // Set apart from the clip, so a zombie can walk in one kind's frames while being created as
    // another.
    int kind;
};

constexpr FormationZombie Z1{"zombie1_move.plist", "zombie1_move.png", "zombie1_move_", 32, 1};
constexpr FormationZombie Z2{"zombie2.plist", "zombie2.png", "zombie2_move_", 35, 2};
constexpr FormationZombie Z3{"zombie3.plist", "zombie3.png", "zombie3_move_", 37, 3};
// Kind-1 zombies dressed in the bigger kinds' walk frames until their first attack.
constexpr FormationZombie Z2a{"zombie2.plist", "zombie2.png", "zombie2_move_", 32, 1};
constexpr FormationZombie Z3a{"zombie3.plist", "zombie3.png", "zombie3_move_", 32, 1};

// A column stacks upward from its first zombie, a row extends to the right, and a wedge opens
// upward from the centre in two wings of three.
enum class Shape { Column, Row, Wedge };

struct Formation {
    Shape shape;
    int count;             // column and row only
    float fraction;        // of the width: a column's x, a row's first x
    FormationZombie right; // a wedge's right wing, or every zombie of a column or row
    FormationZombie left;  // a wedge's left wing
};

// Formation types 1..30; any other type is the default column of five zombie-1.
Formation formationFor(int type) {
    auto column = [](int n, float f, FormationZombie z) { return Formation{Shape::Column, n, f, z, z}; };
    auto row = [](int n, float f, FormationZombie z) { return Formation{Shape::Row, n, f, z, z}; };
    auto wedge = [](FormationZombie r, FormationZombie l) { return Formation{Shape::Wedge, 6, 0.5f, r, l}; };
    // Several types share a formation (9 and 10, 11 and 17, 21 and 27, for example), so once both
    // numbers are within the drawn range that formation comes up twice as often.
    switch (type) {
    case 1:
        return column(2, 0.5f, Z1);
    case 2:
        return column(2, 0.3f, Z1);
    case 3:
        return column(2, 0.8f, Z1);
    case 4:
        return row(2, 0.25f, Z1);
    case 5:
        return row(2, 0.5f, Z1);
    case 6:
        return row(2, 0.6f, Z1);
    case 7:
        return column(5, 0.5f, Z1);
    case 8:
        return row(6, 0.25f, Z1);
    case 9:
    case 10:
        return wedge(Z1, Z1);
    case 11:
        return column(5, 0.5f, Z2);
    case 12:
        return row(6, 0.25f, Z2);
    case 13:
        return wedge(Z2, Z2);
    case 14:
        return row(2, 0.25f, Z2);
    case 15:
        return row(2, 0.5f, Z2);
    case 16:
        return row(2, 0.6f, Z2);
    case 17:
        return column(5, 0.5f, Z2);
    case 18:
        return row(6, 0.25f, Z2);
    case 19:
    case 20:
        return wedge(Z2, Z2a);
    case 21:
        return column(5, 0.5f, Z3);
    case 22:
        return row(6, 0.25f, Z3);
    case 23:
        return wedge(Z3, Z3);
    case 24:
        return row(2, 0.25f, Z3);
    case 25:
        return row(2, 0.5f, Z3);
    case 26:
        return row(2, 0.6f, Z3);
    case 27:
        return column(5, 0.5f, Z3);
    case 28:
        return row(6, 0.25f, Z3);
    case 29:
    case 30:
        return wedge(Z3, Z3a);
    default:
        return column(5, 0.5f, Z1);
    }
}

// The scripted waves: at these frames the formation type asked for is replaced.
int waveTypeAt(int frame, int type) {
    // Every frame listed is a multiple of 200, the interval at which formations are spawned; a
    // wave at any other frame would not be reached from there.
    switch (frame) {
    case 1000:
    case 1600:
        return 9;
    case 2000:
        return 7;
    case 3000:
    case 3600:
    case 3800:
        return 19;
    case 5000:
        return 27;
    case 5600:
        return 28;
    default:
        return type;
    }
}

struct SurvivorClip {
    const char* atlas;
    const char* picture;
    const char* prefix;
};

constexpr SurvivorClip survivorClips[5] = {
    {"survivor1_move.plist", "survivor1_move.png", "survivor1_move_"},
    {"survivor2_move.plist", "survivor2_move.png", "survivor2_move_"},
    {"survivor3_move.plist", "survivor3_move.png", "survivor3_move_"},
    {"survivor4_move.plist", "survivor4_move.png", "survivor4_move_"},
    {"survivor5_move.plist", "survivor5_move.png", "survivor5_move_"},
};

// trunc(k * r + 1): 1..k, and k + 1 when r is exactly 1.0.
int drawChoice(int k) {
    // With k = 5, a fraction of 0.39 gives 2.95 and so 2. Callers must cope with k + 1, either by
    // a range check or by a branch that takes it in.
    return static_cast<int>(static_cast<float>(k) * randomFraction() + 1.0f);
}

} // namespace

void BattleScene::spawnFormationsAndWeapons() {
    const int F = frameCounter;
    if (F % 200 == 0) {
        addRandomBoxObject();
        // The range of types widens by one every 1000 frames. Below frame 2000 only type 1 is
        // drawn, at frame 5400 types 1 to 5, and from frame 30000 all 30. A fraction of exactly
        // 1.0 gives one type more; 31 then falls to the default column.
        int largest = F / 1000 < 30 ? F / 1000 : 30;
        addZombieByType(static_cast<int>(randomFraction() * static_cast<float>(largest) + 1.0f));
    }
    if (F % 660 == 0) {
        float x = randomFraction() * (visibleSize.width - 300) + 150;
        // Twice F: a pickup is born F + 100 px above the top edge.
        addWeaponObject(x, visibleSize.height + 100 + static_cast<float>(F + F), 1);
    }
}

void BattleScene::spawnCratesAndSurvivors() {
    const int F = frameCounter;
    if (F % 860 == 0) {
        float x = randomFraction() * (visibleSize.width - 300) + 150;
        addToolObject(x, visibleSize.height + 100 + static_cast<float>(F + F), 1);
    }
    // Tested after the crate, so on a frame that brings both, the survivor's draws follow the
    // crate's reseeding.
    if (F % 1070 == 0) addRandomSurvivor(1);
}

void BattleScene::addRandomBoxObject() {
    const int kind = drawChoice(2);
    const int side = drawChoice(2);
    // Any side other than 1 means left, so a draw of 3 still places the box. A kind of 3 has no
    // picture and adds nothing.
    const float x = side == 1 ? visibleSize.width - 150 : 150;
    const float y = visibleSize.height + 10 * randomFraction() + static_cast<float>(frameCounter);
    const char* picture = nullptr;
    if (kind == 1) picture = "box_1.png";
    if (kind == 2) picture = "oildrum_1.png";
    if (!picture) return;
    BoxObject* box = BoxObject::create();
    box->InitBoxFirst(x, y, picture, kind);
    addChild(box, BattleZ::Box);
    boxList.pushBack(box);
}

// The caller has drawn x before the reseeding here, so x still comes from the earlier sequence;
// the kind and later draws come from the new one.
void BattleScene::addToolObject(float x, float y, int) {
    // Reseeding with the whole second makes two crates drawn within one second the same kind.
    gameRandom().seed(static_cast<int64_t>(eng::wallClockSeconds()));
    const int t = drawChoice(5);
    if (t < 1 || t > 5) return;
    ToolObject* crate = ToolObject::create();
    // The picture number and the kind differ by 6: box_tool_1 is kind 7 and box_tool_5 is kind 11,
    // clear of the weapon kinds 1 to 6.
    crate->initToolObjectFirst(x, y, "box_tool_" + std::to_string(t) + ".png", t + 6);
    // Its effect shows when the captain picks it up, seconds from now at the soonest: decoded meanwhile.
    eng::ImagePreloader::getInstance()->aheadToo({"tool_effect_" + std::to_string(t) + ".png"});
    addChild(crate, BattleZ::Pickup);
    toolList.pushBack(crate);
    eng::Sprite* picture = crate->bodySprite;
    auto* shadow = eng::Sprite::create("shadow.png");
    shadow->setAnchorPoint({0.5f, 0.5f});
    shadow->setPosition(picture->getContentSize().width * 0.5f, 0);
    shadow->setScale(1.8f);
    // As a child of the crate's picture at z -1, the shadow moves with the crate and is drawn
    // behind it, centred on its bottom edge.
    picture->addChild(shadow, -1, "shadowSprite");
}

void BattleScene::addWeaponObject(float x, float y, int) {
    // Unlike a crate's, this number serves as both picture number and kind. A draw of 7 adds no
    // weapon.
    const int w = drawChoice(6);
    if (w < 1 || w > 6) return;
    ToolObject* weapon = ToolObject::create();
    weapon->initToolObjectFirst(x, y, "tool_" + std::to_string(w) + ".png", w);
    addChild(weapon, BattleZ::Pickup);
    toolList.pushBack(weapon);
}

void BattleScene::addZombieByType(int type) {
    const int F = frameCounter;
    const Formation formation = formationFor(waveTypeAt(F, type));
    const float W = visibleSize.width;
    // The formation's lowest line, 100 px above the visible top: at frame 1000 on a screen 1280
    // high, 2380.
    const float B = visibleSize.height + 100 + static_cast<float>(F);

    auto spawn = [this](float x, float y, const FormationZombie& z, int i) {
        ZombieObject* zombie = ZombieObject::create();
        zombie->initRunZombie(x, y, z.atlas, z.picture, z.prefix, z.frames, z.kind, 0.05f);
        addChild(zombie, BattleZ::Zombie - i);
        zombieList.pushBack(zombie);
    };

    switch (formation.shape) {
    case Shape::Column:
        for (int i = 0; i < formation.count; ++i)
            spawn(formation.fraction * W, B + 100 * static_cast<float>(i), formation.right, i);
        break;
    case Shape::Row:
        // On a screen 720 wide, a row of six from 0.25 stands at x = 180, 240 and so on to 480.
        for (int i = 0; i < formation.count; ++i)
            spawn(formation.fraction * W + 60 * static_cast<float>(i), B, formation.right, i);
        break;
    case Shape::Wedge:
        // Starting at 1 leaves the centre line empty: the foremost pair stands 60 px to either
        // side of it, 70 px above the base line. Zombies further back get a lower z and are drawn
        // behind.
        for (int i = 1; i <= 3; ++i)
            spawn(0.5f * W + 60 * static_cast<float>(i), B + 70 * static_cast<float>(i), formation.right, i);
        for (int i = 1; i <= 3; ++i)
            spawn(0.5f * W - 60 * static_cast<float>(i), B + 70 * static_cast<float>(i), formation.left, i);
        break;
    }
}

void BattleScene::addRandomSurvivor(int) {
    const float x = randomFraction() * (visibleSize.width - 320) + 160;
    const float y = visibleSize.height + 100 + static_cast<float>(frameCounter);
    const int t = drawChoice(5);
    if (t < 1 || t > 5) return;
    const SurvivorClip& clip = survivorClips[t - 1];
    SurvivorObject* survivor = SurvivorObject::create();
    survivor->initWaitSurvivor(x, y, "survivor1_wait.png", t, 0.05f);
    survivor->initRunSurvivor(x, y, clip.atlas, clip.picture, clip.prefix, 6, t, 0.1f);
    addChild(survivor, BattleZ::Squad);
    // A level outside 1..3 leaves the survivor's own life.
    if (const auto life = upgrades::kSurvivorLife.at(upgrades::levelOf(upgrades::Tab::Survivors, t))) {
        survivor->maxLife = *life;
        survivor->life = *life;
    }
    survivorList.pushBack(survivor);
}
