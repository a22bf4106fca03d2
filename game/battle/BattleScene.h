#pragma once

#include "actors/BgObject.h"
#include "actors/BoxObject.h"
#include "actors/BulletObject.h"
#include "actors/Coin.h"
#include "actors/EffectObject.h"
#include "actors/HelicopterObject.h"
#include "actors/HeroObject.h"
#include "actors/SurvivorObject.h"
#include "actors/ToolObject.h"
#include "actors/ZombieObject.h"
#include "base/Ref.h"
#include "battle/HitGrid.h"
#include "flow/Screens.h"
#include "scene/Label.h"
#include "scene/Layer.h"
#include "scene/ProgressTimer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "ui/Button.h"

#include <array>
#include <string>
#include <vector>

namespace eng {
class Touch;
class Event;
} // namespace eng

// The layer on which a run is played. One class over several files by concern: set-up (BattleSetup),
// the frame loop (BattleLoop), firing (BattleFiring), squad and life (BattleSquad), touch (BattleTouch)
// and the state dump (BattleState).
//
// Every live field object is held twice, by one of the object lists and by the layer as a child; it
// leaves the battle only when a frame loop pass finds its removal flag and removes it from both.
class BattleScene : public eng::Layer, public flow::BackKeyTarget {
public:
    // A new screen whose only child is a new battle layer.
    static eng::Scene* createBattleScene();
    static BattleScene* create();

    ~BattleScene() override = default;
    bool init() override;
    // One frame of the run; the elapsed time is ignored, every rule counts frames.
    void update(float dt) override;

    // Squad button: cycles the formation 1 -> 2 -> 3 -> 1 on release.
    virtual void btnChangeSquadeCallback(eng::Ref* sender, eng::Button::TouchEventType type);

    void addBg();
    void AddHelicopter();
    // Shows as many life segments as the captain has life (1..8); at 0 it hides every segment.
    void lifeRefresh();
    void addTouchListener();
    // End of the special-skill charge.
    void SpecialSkillReady();

    // Muzzle flash at (x, y), removed by removeFireSprite after its 0.05 s scale.
    void addFireSprite(int x, int y, const std::string& picture);
    void removeFireSprite(eng::Node* flash);
    // The captain's shot for the current weaponType.
    void addHeroBullet();
    // A squad member's (type 1..5) or helicopter's (type 11) shot from (x, y).
    void addSurvivorBullet(float x, float y, int type);

    // The steering step: walks the captain toward the touch target, then keeps the tool ring above him.
    void steerHero();
    void touchesBegan(const std::vector<eng::Touch*>& touches, eng::Event* event);
    void touchesMoved(const std::vector<eng::Touch*>& touches, eng::Event* event);
    void touchesEnded(const std::vector<eng::Touch*>& touches, eng::Event* event);
    void touchesCancelled(const std::vector<eng::Touch*>& touches, eng::Event* event);

    // Writes every plain field, the captain and the object lists into `out` (the state dump's "battle").
    void dumpBattle(nlohmann::json& out) const;
    std::string typeName() const override { return "BattleScene"; }

    // Collisions and damage (BattleCollision.cpp). Every overlap of the battle goes through
    // isRectCollision; the hit passes are called from the frame loop's list passes.

    // True unless one rectangle lies wholly beside, above or below the other. Each rectangle's origin
    // is taken as its centre and its size as full sizes; edges that only touch overlap.
    static bool isRectCollision(const eng::Rect& a, const eng::Rect& b);
    // A squad bullet, before it moves: the first living zombie it overlaps, then every standing box.
    void hitSquadBullet(BulletObject* bullet);
    // Around the squad-bullet pass: zombies and boxes neither move nor come or go during it, so their
    // rectangles are taken once for all bullets instead of once per bullet.
    void beginSquadBulletHits();
    void endSquadBulletHits();
    // A zombie projectile, after it moves: the captain while his life is at least 1, and only if he was
    // not hit, the first running squad member with life.
    void hitEnemyBullet(BulletObject* projectile);
    // Around the projectile pass: the captain and the squad neither move nor come or go during it, so
    // their bounding boxes are taken once for all projectiles instead of once per projectile.
    void beginEnemyBulletHits();
    void endEnemyBulletHits();
    void hitCaptainOrSquad(BulletObject* projectile);
    // A waiting survivor touching the captain joins the squad (up to 8) or runs off the top.
    void joinSurvivor(SurvivorObject* survivor);
    // A coin or star touching the captain is collected and credited.
    void collectCoin(Coin* coin);
    // A pickup touching the captain is flagged collected; true when it was, so that its effect follows.
    bool collectTool(ToolObject* tool);

    // Hit effects and score labels (BattleEffects.cpp).

    // Plays the clip prefix1..prefix<frameCount> at screen point (x, y); the effect drifts with the field
    // and is removed by the frame loop once the clip has finished.
    void setHitAnimation(float x, float y, const std::string& atlas, const std::string& picture,
                         const std::string& prefix, int frameCount, bool loop, bool flipX, float scale,
                         float delay);
    // End of an effect's clip: marks it finished for the frame loop.
    void removeEffectObjectSprite(eng::Node* node, EffectObject* effect);
    // A coin and a star at world point (x, y), 20 px to each side; nothing unless flag is 1.
    void addCoinObject(float x, float y, int flag);
    // The pickup's sound, floating icon and "+value" text, and the run's coin or star count.
    void addCoinAndStarLabel(float x, float y, int kind);
    // End of the icon's flight.
    void coinAddToLabel(eng::Node* icon);

    // Pickups and power-ups (BattlePickups.cpp).

    // The pickup step for one pickup: when it touches the captain it is flagged collected, then its
    // effect follows. True when it was collected.
    bool pickUpTool(ToolObject* tool);
    // The effect of a collected pickup of `kind`: weapons 1..6, tool crates 7..11; any other kind
    // does nothing.
    void applyToolEffect(int kind);
    // End of every tool-ring run: ends whatever weapon or speed-up activeToolKind names now.
    void EndSkill2();
    // The tool's flash at the screen centre (z 366): a fade over `seconds`, blinking 30 times over
    // the same time when `blink`; removed from the layer when the fade ends.
    void addToolEffect(const std::string& picture, float seconds, bool blink);

    // Pause and end of run (BattlePauseEnd.cpp). The handlers act only on a release inside the button.
    virtual void btnRetryInGameCallback(eng::Ref* sender, eng::Button::TouchEventType type);
    virtual void btnUpgradeInGameCallback(eng::Ref* sender, eng::Button::TouchEventType type);
    virtual void btnResumeInGameCallback(eng::Ref* sender, eng::Button::TouchEventType type);
    virtual void btnQuitInGameCallback(eng::Ref* sender, eng::Button::TouchEventType type);
    virtual void btnPasueInGameCallback(eng::Ref* sender, eng::Button::TouchEventType type);
    // Lays the pause panel over the battle at z 666 and wires RESUME and QUIT.
    void AddPasueUi();
    // Ends the run: stops the frame loop and lays the results panel, with the six totals, over the battle.
    void AddEndUi();
    // The desktop back key: the pause button while the run goes on, RESUME on the pause panel, nothing
    // once the run has ended or is being left.
    void pressBackKey() override;
    // The overlay's mode and totals, for the state dump ("endUi").
    void dumpPauseEnd(nlohmann::json& out) const;

    // The zombies' and boxes' rectangles, in list order, while the squad-bullet pass is open, and the
    // grids that name the few of them each bullet may overlap.
    using HitEdges = ::HitEdges;
    std::vector<HitEdges> zombieEdges;
    std::vector<HitEdges> boxEdges;
    HitGrid zombieGrid;
    HitGrid boxGrid;
    std::vector<uint32_t> hitCandidates;
    bool isSquadBulletPassOpen = false;
    // The captain's and the squad members' bounding boxes (squad order) while the projectile pass is open.
    eng::Rect captainRect;
    std::vector<eng::Rect> memberRects;
    bool isEnemyBulletPassOpen = false;

    // The run ended (results panel shown); AddEndUi runs once per battle.
    bool isRunEnded = false;
    // RETRY, UPGRADE or QUIT has credited the run and asked for the next screen; later presses (a
    // second finger on the same button) must not credit it again.
    bool isLeavingRun = false;

    eng::Size visibleSize{0, 0};
    eng::Button* pauseButton = nullptr;
    eng::RefVector<BgObject> bgList;
    eng::RefVector<ZombieObject> zombieList;
    eng::RefVector<SurvivorObject> squadList;
    eng::RefVector<SurvivorObject> survivorList;
    eng::RefVector<BulletObject> bulletList;
    eng::RefVector<BulletObject> enemyBulletList;
    eng::RefVector<EffectObject> effectList;
    eng::RefVector<BoxObject> boxList;
    eng::RefVector<Coin> coinList;
    eng::RefVector<ToolObject> toolList;
    eng::RefVector<HelicopterObject> helicopterList;
    bool isPaused = false;
    int speedBoostCountdown = 0;
    int shellToolDuration = 0;
    int speedUpToolDuration = 0;
    int squadFormation = 1;
    // Steering target; 0 on either axis means none.
    int touchTargetX = 0;
    int touchTargetY = 0;
    int weaponType = 0;
    int frameCounter = 0;
    int heroFireCounter = 0;
    int savedWeaponType = 1;
    int savedFireInterval = 8;
    int savedMagazineSize = 8;
    eng::Sprite* captainCard = nullptr;
    eng::Sprite* captainIcon = nullptr;
    eng::Sprite* captainLifeBar = nullptr;
    std::array<eng::Sprite*, 8> lifeSegments{};
    eng::Sprite* rightBanner = nullptr;
    eng::Sprite* progressMarker = nullptr;
    int heroBaseSpeed = 0;
    int heroSpeed = 0;
    int activeToolKind = 0;
    int fallenZombieCount = 0;
    eng::ProgressTimer* toolTimer = nullptr;
    eng::Sprite* toolIcon = nullptr;
    eng::Sprite* starIcon = nullptr;
    eng::Sprite* coinIcon = nullptr;
    eng::Label* coinCountLabel = nullptr;
    eng::Label* starCountLabel = nullptr;
    int coinsCollected = 0;
    int starsCollected = 0;
    int runDistance = 0;
    int zombiesKilled = 0;
    int survivorsGathered = 0;
    int largestSquad = 0;
    int coinValue = 1;
    eng::Button* squadButton = nullptr;
    bool isSpecialSkillReady = false;
    bool isSoundOn = true;
    eng::ProgressTimer* specialSkillTimer = nullptr;
    eng::Sprite* specialSkillIcon = nullptr;

private:
    // The parts of init, in the order it builds them.
    void initRunCounters();
    void initCaptain();
    void initSkillTimers();
    void initCoinAndStarCounters();
    void initPauseButtonAndBanner();
    // Removes an object from its list and from the layer (the list's reference frees it last).
    template <class T> void removeFromBattle(eng::RefVector<T>& list, T* object) {
        object->removeFromParent();
        list.eraseObject(object);
    }
    void playEffect(const char* file) const;
    void moveSquadBullets();
    void flyHelicopters();
    void runSurvivors();
    void runSquad();
    void scrollEffects();
    void scrollBackground();
    void scrollBoxes();

public:
    // The field: spawning (BattleSpawning), the field's frame-loop passes (BattleField), zombie
    // projectiles (BattleEnemyFire) and the air strike (BattleAirStrike).

    // A box or oil drum at the left or right edge, just above the top.
    void addRandomBoxObject();
    // A tool crate (kinds 7..11) at world (x, y), drawn right after reseeding the generator.
    void addToolObject(float x, float y, int unused);
    // A weapon pickup (kinds 1..6) at world (x, y).
    void addWeaponObject(float x, float y, int unused);
    // The zombie formation of `type`; a few fixed frames replace the type with a scripted wave.
    void addZombieByType(int type);
    // A waiting survivor of a random type on the track above the top edge.
    void addRandomSurvivor(int unused);
    // The projectiles of a zombie of `kind` at (x, y), aimed at the captain, all flying parallel.
    void addEnemyBullet(float x, float y, int kind);
    // The air strike: two plane shadows, the 60 s recharge and ten bombs.
    void addSpecialSkill_1();
    // One bomb falling onto screen point (x, y) with its shadow closing in.
    void addPlaneBoom(float x, float y);
    // A bomb lands: explosion, and every zombie in the list takes the level's damage.
    void BoomLandExplote(eng::Node* bomb);
    void removeFromPar(eng::Node* node);

private:
    // Steps 3 and 4 of the frame (box and formation, weapon pickup) and step 6 (crate, survivor).
    void spawnFormationsAndWeapons();
    void spawnCratesAndSurvivors();
    void scrollTools();
    void scrollCoins();
    void moveEnemyBullets();
    void runZombies();
};

// The captain of the current battle (non-owning; the battle layer owns him as a child). Null until the
// first battle set-up; each set-up replaces it.
extern HeroObject* myHero;

// Formation place of squad member k (0..7) in formation 1..3: displacement from the captain's body and
// z-order. False for any other formation or place.
struct FormationPlace {
    float dx = 0;
    float dy = 0;
    int z = 0;
};
bool formationPlace(int formation, int k, FormationPlace& place);

// Walks `body` toward (tx, ty) by `step` pixels; an axis within `snap` pixels (by truncation) lands on
// the target exactly. A body already on its target never uses the undefined angle.
void walkToward(eng::Node* body, float tx, float ty, float step, int snap);

// The battle layer's drawing order, bottom to top (background tiles and the coin and star counters' icons
// stand at 0).
namespace BattleZ {
constexpr int Box = 2;
constexpr int Zombie = 66; // the first zombie of a formation; the i-th stands at Zombie - i
constexpr int Drop = 88;   // coins and stars
constexpr int Pickup = 89; // tool crates and weapon pickups
constexpr int MuzzleFlash = 100;
constexpr int Bullet = 101; // squad bullets and zombie projectiles
constexpr int Bomb = 106;
constexpr int ScoreIcon = 108;
constexpr int Squad = 166; // the captain, survivors, hit effects and the captain's card
constexpr int Banner = 206;
constexpr int BombShadow = 266;
constexpr int Helicopter = 288;
constexpr int SquadButton = 306;
constexpr int Hud = 307; // the tool and skill timers, the coin and star counts
constexpr int ToolFlash = 366;
constexpr int Overlay = 666; // the pause button, the pause and results panels
} // namespace BattleZ

// The captain and his squad keep 120 pixels from either side of the screen `width` wide: `body` on or
// beyond a margin's line is put on it.
constexpr float kLaneMargin = 120;
void clampToLane(eng::Node* body, float width);

// Fills `state["battle"]` when the running screen (during a transition, the incoming one) holds a battle
// layer; leaves `state` alone otherwise.
void dumpBattleState(nlohmann::json& state);
