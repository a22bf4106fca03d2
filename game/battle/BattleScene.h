#pragma once

#include "actors/BgObject.h"
#include "actors/BulletObject.h"
#include "actors/EffectObject.h"
#include "actors/HelicopterObject.h"
#include "actors/HeroObject.h"
#include "actors/SurvivorObject.h"
#include "base/Ref.h"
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
class BattleScene : public eng::Layer {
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

    eng::Size visibleSize{0, 0};
    eng::Button* pauseButton = nullptr;
    eng::RefVector<BgObject> bgList;
    // Zombies, boxes, coins and pickups arrive with their actor classes; until then these lists hold
    // plain nodes and stay empty.
    eng::RefVector<eng::Node> zombieList;
    eng::RefVector<SurvivorObject> squadList;
    eng::RefVector<SurvivorObject> survivorList;
    eng::RefVector<BulletObject> bulletList;
    eng::RefVector<BulletObject> enemyBulletList;
    eng::RefVector<EffectObject> effectList;
    eng::RefVector<eng::Node> boxList;
    eng::RefVector<eng::Node> coinList;
    eng::RefVector<eng::Node> toolList;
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

// Fills `state["battle"]` when the running screen (during a transition, the incoming one) holds a battle
// layer; leaves `state` alone otherwise.
void dumpBattleState(nlohmann::json& state);
