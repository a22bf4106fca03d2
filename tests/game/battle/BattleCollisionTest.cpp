// Hits on real game objects in a real battle: squad bullets on zombies and boxes, projectiles on the
// captain and the squad, survivors joining, coins collected, and the overlap test itself.
#include "actors/BoxObject.h"
#include "actors/Coin.h"
#include "actors/ZombieObject.h"
#include "menus/EndUiScene.h"
#include "support/BattleFixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Runs each test in a fresh battle. The helpers put an object on the layer and, where the game
// searches a list for it, in that list too. Tests then call hitSquadBullet, hitEnemyBullet,
// joinSurvivor or collectCoin directly, mostly without a tick, so nothing else moves or fires
// between the setup and the checks.
class Hits : public BattleRun {
protected:
    void SetUp() override {
        BattleRun::SetUp();
        start(640, 960);
        // Comes after start so that sounds played while the battle opens are not counted and the
        // tests can expect absolute numbers.
        eng::AudioEngine::getInstance()->resetRecord();
    }

    // A file that has not been played has no entry in the map, so the lookup goes through find and
    // answers 0.
    int sound(const std::string& file) const {
        const auto& counts = eng::AudioEngine::getInstance()->effectCounts();
        auto it = counts.find(file);
        return it == counts.end() ? 0 : it->second;
    }

    // The position in zombieList decides who is hit first, so the order of the addZombie calls
    // matters to the tests.
    ZombieObject* addZombie(float x, float y, int life = 25) {
        auto* z = ZombieObject::create();
        z->initRunZombie(x, y, "zombie1_move.plist", "zombie1_move.png", "zombie1_move_", 32, 1, 0.05f);
        // Must follow initRunZombie, which gives a kind-1 zombie its own life of 25.
        z->life = life;
        battle->addChild(z, 61);
        battle->zombieList.pushBack(z);
        return z;
    }

    // Any kind other than 1 gets the oil drum picture. A kind-1 box starts with life 15: the tests
    // see 10 after a hit of 5.
    BoxObject* addBox(float x, float y, int kind) {
        auto* box = BoxObject::create();
        box->InitBoxFirst(x, y, kind == 1 ? "box_1.png" : "oildrum_1.png", kind);
        battle->addChild(box, 2);
        battle->boxList.pushBack(box);
        return box;
    }

    // A still bullet (no velocity) at (x, y); squad bullets are in screen coordinates.
    BulletObject* bullet(float x, float y, float damage) {
        // The bullet becomes a child of the battle but does not enter bulletList. A test either
        // hands it to hitSquadBullet itself or adds it to the list when the frame loop should
        // handle it.
        auto* b = BulletObject::create();
        b->initEasyBullet(x, y, "bullet_1.png", 0, 0, 0.5f, damage, 0, 0);
        battle->addChild(b, 101);
        return b;
    }

    // Like bullet(), this only parents the object; the tests pass it to hitEnemyBullet by hand.
    BulletObject* projectile(float x, float y) {
        auto* e = BulletObject::create();
        e->initAnimationBullet(x, y, "zombie_bullet1.plist", "zombie_bullet1.png", "zombie_bullet1_", 6, true,
                               0, 0, 1, 1, 0.05f, 0);
        battle->addChild(e, 101);
        return e;
    }

    // A survivor freshly spawned at (x, y), waiting.
    SurvivorObject* waitingSurvivor(float x, float y) {
        // Both clips are set up here because a waiting survivor may be told to run later, by
        // squadMember or by joinSurvivor. He enters survivorList only, so he is not yet a member.
        auto* s = SurvivorObject::create();
        s->initWaitSurvivor(x, y, "survivor1_wait.png", 1, 0.05f);
        s->initRunSurvivor(x, y, "survivor1_move.plist", "survivor1_move.png", "survivor1_move_", 6, 1, 0.1f);
        s->bodySprite->setPosition(x, y);
        battle->addChild(s, 165);
        battle->survivorList.pushBack(s);
        return s;
    }

    // Builds a member without joinSurvivor: he runs and is in both lists, as after a real join,
    // but survivorsGathered, largestSquad and the join sound stay untouched.
    SurvivorObject* squadMember(float x, float y) {
        SurvivorObject* s = waitingSurvivor(x, y);
        s->RunSurvival();
        battle->squadList.pushBack(s);
        return s;
    }

    // Tests place objects on this point so that they overlap the captain whatever his starting
    // position is.
    eng::Vec2 captain() const { return myHero->bodySprite->getPosition(); }
};

TEST_F(Hits, OverlapTestTakesEachOriginAsTheCentreAndTouchingEdgesOverlap) {
    struct Case {
        eng::Rect a, b;
        bool overlap;
    };
    // Two boxes overlap when, on both axes, the distance between origins is at most half the sum
    // of the sizes. For two boxes of 10 the limit is 10, so 10 overlaps and 10.001 does not. In
    // the last case the distance is 3 and the limit (4 + 1) / 2 = 2.5.
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 0, 10, 10}, true},       // right edge on left edge
        {{0, 0, 10, 10}, {10.001f, 0, 10, 10}, false}, // just apart
        {{0, 0, 10, 10}, {0, -10, 10, 10}, true},      // bottom edge on top edge
        {{0, 0, 10, 10}, {0, 10.001f, 10, 10}, false},
        {{0, 0, 10, 10}, {10, 10, 10, 10}, true}, // corners touch
        {{0, 0, 10, 10}, {9, 11, 10, 10}, false}, // apart on y only
        {{5, 5, 0, 0}, {5, 5, 0, 0}, true},       // two points on one spot
        // A box given by its lower-left corner is tested centred there: (0, 0, 4, 4) does not reach
        // (3, 3, 1, 1) although as a corner rectangle it would contain it.
        {{0, 0, 4, 4}, {3, 3, 1, 1}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BattleScene::isRectCollision(c.a, c.b), c.overlap)
            << c.a.origin.x << "," << c.a.origin.y << " vs " << c.b.origin.x << "," << c.b.origin.y;
        EXPECT_EQ(BattleScene::isRectCollision(c.b, c.a), c.overlap) << "the test is symmetric";
    }
}

// All four targets share one spot, so only the search rules decide who is hurt: the zombie search
// stops at its first hit, while the box search runs on through the whole list.
TEST_F(Hits, ABulletHurtsOnlyTheFirstLivingZombieButEveryBoxItOverlaps) {
    ZombieObject* first = addZombie(300, 600);
    ZombieObject* second = addZombie(300, 600);
    BoxObject* boxA = addBox(300, 600, 1);
    BoxObject* boxB = addBox(300, 600, 1);
    BulletObject* b = bullet(300, 600, 5);

    battle->hitSquadBullet(b);

    EXPECT_TRUE(b->isSpent);
    EXPECT_EQ(first->life, 20);
    EXPECT_EQ(second->life, 25) << "a bullet hurts at most one zombie";
    EXPECT_EQ(boxA->life, 10) << "the box test runs after a zombie hit";
    EXPECT_EQ(boxB->life, 10) << "the box test does not stop at the first box";
    EXPECT_EQ(sound("sound/sound_bodyHit1.mp3"), 1);
    EXPECT_EQ(sound("sound/sound_armorHit1.mp3"), 2);
    EXPECT_EQ(battle->effectList.size(), 3u) << "one body hit, two armour hits";
}

TEST_F(Hits, ACrowdIsSearchedInListOrderWhereverTheFirstOverlappingZombieStands) {
    // Forty zombies in a ring around (320, 500), none on it; then one on the spot deep in the list, and
    // one after it.
    for (int i = 0; i < 40; ++i) {
        // 40 steps of 0.157 make 6.28 radians, about one full turn, so the ring is closed and
        // evenly spaced.
        const float angle = static_cast<float>(i) * 0.157f;
        addZombie(320 + 150 * std::cos(angle), 500 + 150 * std::sin(angle));
    }
    ZombieObject* hit = addZombie(320, 500);
    ZombieObject* later = addZombie(320, 500);
    battle->hitSquadBullet(bullet(320, 500, 5));
    EXPECT_EQ(hit->life, 20);
    EXPECT_EQ(later->life, 25);
    for (size_t i = 0; i < 40; ++i)
        EXPECT_EQ(battle->zombieList.at(i)->life, 25) << i;
}

// A call outside the frame loop's pass opens and closes a pass of its own: the next lone call sees the
// field as it is then, not the rectangles the first one took.
TEST_F(Hits, ALoneHitTakesTheFieldAsItIsAtEachCall) {
    ZombieObject* first = addZombie(200, 500);
    battle->hitSquadBullet(bullet(200, 500, 5));
    EXPECT_EQ(first->life, 20);
    ZombieObject* arrived = addZombie(450, 300);
    // Moves the sprite without a tick. Rectangles kept from the first call would miss the newcomer
    // at (450, 300) and take first down to 15 with the last bullet.
    first->bodySprite->setPosition(200, 800);
    battle->hitSquadBullet(bullet(450, 300, 5));
    EXPECT_EQ(arrived->life, 20) << "a zombie added after the first call is hit";
    battle->hitSquadBullet(bullet(200, 500, 5));
    EXPECT_EQ(first->life, 20) << "a zombie that moved away is not hit where it stood";
}

// The truncation applies to the remaining life, not to the damage: 3 − 2.5 = 0.5 becomes 0 and
// kills, whereas cutting the damage to 2 first would leave 1. Likewise 3 − 0.5 = 2.5 becomes 2.
TEST_F(Hits, DamageIsTruncatedAndAKillIsCountedOnce) {
    struct Case {
        float damage;
        int lifeAfter;
        bool killed;
    };
    for (const Case& c :
         {Case{2.5f, 0, true}, Case{0.5f, 2, false}, Case{1.0f, 2, false}, Case{3.0f, 0, true}}) {
        SCOPED_TRACE(c.damage);
        battle->zombiesKilled = 0;
        ZombieObject* z = addZombie(200, 500, 3);
        battle->hitSquadBullet(bullet(200, 500, c.damage));
        EXPECT_EQ(z->life, c.lifeAfter);
        EXPECT_EQ(battle->zombiesKilled, c.killed ? 1 : 0);
        EXPECT_EQ(z->state, c.killed ? 2 : 1) << "a killed zombie falls";
        // A survivor of one case, with life 2, would stand first in the list and take the next
        // case's bullet, so each zombie is taken out before the next is added.
        battle->zombieList.eraseObject(z);
        z->removeFromParent();
    }
    // The record runs across all four cases, and two of them kill: 2.5 and 3.0.
    EXPECT_EQ(sound("sound/zombie_falldown_1.mp3"), 2);
}

// A zombie at life 0 stays in the list while it falls. The second bullet must neither stop at it
// nor count it again, so it goes on to the next one: 25 − 3 = 22.
TEST_F(Hits, AFallingZombieIsPassedOverAndTheBulletHitsTheOneBehind) {
    ZombieObject* falling = addZombie(200, 500, 3);
    ZombieObject* behind = addZombie(200, 500, 25);
    battle->hitSquadBullet(bullet(200, 500, 3));
    ASSERT_EQ(falling->life, 0);
    battle->hitSquadBullet(bullet(200, 500, 3));
    EXPECT_EQ(falling->life, 0);
    EXPECT_EQ(behind->life, 22);
    EXPECT_EQ(battle->zombiesKilled, 1);
}

TEST_F(Hits, BrokenBoxesAndDrumsExplodeAndDropACoinAndAStarWhereTheyStood) {
    struct Case {
        int kind;
        std::string sound;
        std::string firstFrame;
        float scale;
    };
    const Case cases[] = {{1, "sound/explosionbox.mp3", "box_explot_1.png", 1.0f},
                          {2, "sound/explosionoilbox.mp3", "hitTank_explotion1_1.png", 1.5f}};
    tick(40); // a scrolled field: the drop goes to the world position
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Emptied for each case so that the indexes 0 and 1 below refer to this case's effects and
        // drops.
        battle->coinList.clear();
        battle->effectList.clear();
        // Read again in each case because the tick near the end of the loop advances the field.
        // World y is screen y plus this counter.
        const float F = static_cast<float>(battle->frameCounter);
        BoxObject* box = addBox(150, 400, c.kind);
        // A hit of 5 takes the box to −1; any life below 1 counts as broken.
        box->life = 4;
        battle->hitSquadBullet(bullet(150, 400, 5));
        EXPECT_LT(box->life, 1);
        EXPECT_EQ(sound(c.sound), 1);
        ASSERT_EQ(battle->effectList.size(), 2u) << "the hit, then the explosion";
        EffectObject* blast = battle->effectList.at(1);
        EXPECT_FLOAT_EQ(blast->effectSprite->getScale(), c.scale);
        EXPECT_FLOAT_EQ(blast->worldY, 400 + F);
        ASSERT_EQ(battle->coinList.size(), 2u);
        auto* coin = static_cast<Coin*>(battle->coinList.at(0));
        auto* star = static_cast<Coin*>(battle->coinList.at(1));
        EXPECT_EQ(coin->kind, 1);
        EXPECT_EQ(star->kind, 2);
        // The pair is spread 20 to each side of the box: 150 − 20 for the coin and 150 + 20 for
        // the star.
        EXPECT_FLOAT_EQ(coin->worldX, 130);
        EXPECT_FLOAT_EQ(star->worldX, 170);
        EXPECT_FLOAT_EQ(coin->worldY, 400 + F);
        // A broken box is no longer hit.
        BulletObject* late = bullet(150, 400, 5);
        battle->hitSquadBullet(late);
        EXPECT_FALSE(late->isSpent);
        // The blast's animation shows its first frame on its first step, so the picture can be
        // checked only after a tick.
        tick();
        EXPECT_EQ(blast->effectSprite->getImageName(), c.firstFrame);
        battle->boxList.eraseObject(box);
        box->removeFromParent();
    }
}

// The member stands exactly on the captain, so an unchanged member life shows that the captain is
// tested first and that a shielded hit still uses up the projectile.
TEST_F(Hits, UnderTheShellAProjectileIsSpentButCostsNothingAndHitsNoMember) {
    const eng::Vec2 at = captain();
    SurvivorObject* member = squadMember(at.x, at.y);
    // Set directly instead of through addShellHero, so no timer can clear it during the test.
    myHero->isShellActive = true;
    const int life = myHero->life;
    BulletObject* e = projectile(at.x, at.y);

    battle->hitEnemyBullet(e);

    EXPECT_TRUE(e->isSpent);
    EXPECT_EQ(myHero->life, life);
    EXPECT_EQ(member->life, member->maxLife) << "the captain took the projectile";
    EXPECT_EQ(sound("sound/sound_bodyHit1.mp3"), 1);
    EXPECT_EQ(sound("sound/herohited.mp3"), 0);
    EXPECT_EQ(battle->effectList.size(), 1u);
}

TEST_F(Hits, TheHitThatBringsTheCaptainToZeroEndsTheRunOnceAndLaterProjectilesPassHim) {
    myHero->life = 2;
    // Life was changed behind the battle's back, so the life segments have to be brought in line
    // before the hits.
    battle->lifeRefresh();
    const eng::Vec2 at = captain();

    battle->hitEnemyBullet(projectile(at.x, at.y));
    EXPECT_EQ(myHero->life, 1);
    EXPECT_FALSE(battle->isRunEnded);

    battle->hitEnemyBullet(projectile(at.x, at.y));
    EXPECT_EQ(myHero->life, 0);
    EXPECT_EQ(sound("sound/herohited.mp3"), 2);
    EXPECT_TRUE(battle->isRunEnded);
    EXPECT_TRUE(battle->isPaused);
    for (eng::Sprite* segment : battle->lifeSegments)
        EXPECT_FALSE(segment->isVisible());
    ASSERT_NE(endUi, nullptr);
    // Kept to compare with later: the same pointer after a further projectile means that no second
    // panel was opened.
    EndUiScene* results = endUi;
    EXPECT_NE(results->retryButton, nullptr);

    BulletObject* late = projectile(at.x, at.y);
    battle->hitEnemyBullet(late);
    EXPECT_FALSE(late->isSpent) << "below life 1 the captain is not tested";
    EXPECT_EQ(myHero->life, 0);
    EXPECT_EQ(endUi, results) << "no second results panel";
    EXPECT_EQ(sound("sound/herohited.mp3"), 2);
}

// The squad list holds waiting, first, second, in that order. The first projectile passes the one
// who is not running and takes first from 1 to 0. No tick runs before the second projectile, which
// passes him for having no life and costs second one point.
TEST_F(Hits, AProjectileHitsTheFirstRunningMemberWithLifeAndAMemberAtZeroLeaves) {
    const float x = 100, y = 300; // away from the captain
    SurvivorObject* waiting = waitingSurvivor(x, y);
    battle->squadList.pushBack(waiting); // not running: passed over
    SurvivorObject* first = squadMember(x, y);
    SurvivorObject* second = squadMember(x, y);
    first->life = 1;

    BulletObject* e = projectile(x, y);
    battle->hitEnemyBullet(e);
    EXPECT_TRUE(e->isSpent);
    EXPECT_EQ(waiting->life, waiting->maxLife);
    EXPECT_EQ(first->life, 0);
    EXPECT_TRUE(first->isRemovable);
    EXPECT_EQ(second->life, second->maxLife);
    EXPECT_EQ(sound("sound/manhited.mp3"), 1);

    // The fallen member is passed over by the next one.
    battle->hitEnemyBullet(projectile(x, y));
    EXPECT_EQ(second->life, second->maxLife - 1);
    EXPECT_FALSE(second->isRemovable);
}

// The squad sizes seen before the three joins are 0, 1 and 2, so the record stays at 2 while the
// squad already has three members.
TEST_F(Hits, LargestSquadRecordsTheCountBeforeEachJoin) {
    const eng::Vec2 at = captain();
    for (int i = 0; i < 3; ++i)
        battle->joinSurvivor(waitingSurvivor(at.x, at.y));
    EXPECT_EQ(battle->squadList.size(), 3u);
    EXPECT_EQ(battle->survivorList.size(), 3u) << "members stay in the survivor list";
    EXPECT_EQ(battle->survivorsGathered, 3);
    EXPECT_EQ(battle->largestSquad, 2);
    EXPECT_EQ(sound("sound/changesquade.mp3"), 3);
    EXPECT_EQ(battle->squadList.at(2)->state, 2);
}

TEST_F(Hits, ANinthSurvivorRunsOffTheTopAndIsRemovedWithoutJoining) {
    const eng::Vec2 at = captain();
    for (int i = 0; i < 8; ++i)
        squadMember(at.x, at.y);
    // squadMember does not count anyone, so the number is set to match the eight members.
    battle->survivorsGathered = 8;
    SurvivorObject* ninth = waitingSurvivor(at.x, at.y);
    // Holds a reference so that ninth can still be asked for its parent after the battle has let
    // go of it.
    eng::RefPtr<SurvivorObject> keep(ninth);

    battle->joinSurvivor(ninth);
    EXPECT_EQ(ninth->state, 2);
    // The target lies beyond the removal height of H + 500, so he crosses that line before he
    // arrives.
    EXPECT_FLOAT_EQ(ninth->targetY, battle->visibleSize.height + 600);
    EXPECT_EQ(battle->squadList.size(), 8u);
    EXPECT_EQ(battle->survivorsGathered, 8);
    EXPECT_EQ(sound("sound/changesquade.mp3"), 0);

    // The limit of 300 ticks makes the test fail instead of running forever if he is not removed.
    for (int i = 0; i < 300 && ninth->getParent(); ++i)
        tick();
    EXPECT_EQ(ninth->getParent(), nullptr) << "removed once above H + 500";
    EXPECT_FALSE(battle->survivorList.contains(ninth));
}

TEST_F(Hits, OnlyTheCaptainCollectsCoinsAndEachAddsTheCoinValue) {
    battle->coinValue = 3;
    const eng::Vec2 at = captain();
    // addCoinObject puts a coin 20 left and a star 20 right of the given x, hence the + 20 to
    // centre the coin on the captain. Two calls fill the list as coin, star, coin, star, so index
    // 2 is the distant coin.
    battle->addCoinObject(at.x + 20, at.y, 1);  // coin on the captain, star 40 px to his right
    battle->addCoinObject(at.x, at.y + 400, 1); // far ahead of him
    auto* coin = static_cast<Coin*>(battle->coinList.at(0));
    auto* star = static_cast<Coin*>(battle->coinList.at(1));
    for (size_t i = 0; i < battle->coinList.size(); ++i)
        battle->collectCoin(static_cast<Coin*>(battle->coinList.at(i)));
    EXPECT_TRUE(coin->isCollected);
    EXPECT_TRUE(star->isCollected) << "the star's box reaches the captain's";
    EXPECT_FALSE(static_cast<Coin*>(battle->coinList.at(2))->isCollected);
    EXPECT_EQ(battle->coinsCollected, 3);
    // One star was collected, yet the count is 3: coinValue applies to stars as well as coins.
    EXPECT_EQ(battle->starsCollected, 3);
    EXPECT_EQ(battle->coinCountLabel->getString(), "3");
    EXPECT_EQ(sound("sound/soundcollectingcoins.mp3"), 1);
    EXPECT_EQ(sound("sound/soundcollectingexp.mp3"), 1);
}

// If the loop moved the bullet first, it would be at y 1000 when tested and the zombie at 700
// would keep its 25.
TEST_F(Hits, TheFrameLoopTestsEachSquadBulletBeforeItMovesAndRemovesItWhenSpent) {
    ZombieObject* z = addZombie(100, 700);
    BulletObject* b = bullet(100, 700, 5);
    b->velocityY = 300; // one move would carry it far past the zombie
    battle->bulletList.pushBack(b);
    // Keeps the bullet alive after the loop removes it, so the pointer is still valid in the last
    // check.
    eng::RefPtr<BulletObject> keep(b);
    tick();
    EXPECT_EQ(z->life, 20);
    EXPECT_FALSE(battle->bulletList.contains(b));
}

} // namespace
