#include "actions/CallFunc.h"
#include "actions/ProgressTo.h"
#include "actions/Sequence.h"
#include "assets/audio/AudioEngine.h"
#include "base/Clock.h"
#include "battle/BattleScene.h"
#include "director/Director.h"
#include "flow/AdmobHelper.h"
#include "rules/GameRandom.h"
#include "state/DateSave.h"
#include "state/Upgrades.h"

#include <new>

// Global, so it outlasts a single battle: initCaptain points it at the new captain, and dumpBattle
// compares his parent with its own layer before reading him.
HeroObject* myHero = nullptr;

eng::Scene* BattleScene::createBattleScene() {
    auto* scene = eng::Scene::create();
    // If the layer can't be created, the caller still gets a scene, just an empty one.
    if (auto* layer = BattleScene::create()) scene->addChild(layer);
    return scene;
}

BattleScene* BattleScene::create() {
    return eng::createNode<BattleScene>();
}

bool BattleScene::init() {
    if (!eng::Layer::init()) return false;
    setName("BattleScene");

    DateSave::getData();
    // Asks for an advertisement when playTime is a multiple of three, zero included: 0, 3 and 6
    // ask, 4 and 5 don't. playTime must already be loaded, hence the getData call just before.
    if (DateSave::playTime % 3 == 0) AdmobHelper::loadAdsGame();

    // The seed is a whole second, so two battles begun within the same second draw from the same
    // random sequence.
    gameRandom().seed(static_cast<int64_t>(eng::wallClockSeconds()));

    // Needs the saved data, since the coin value comes from a saved level, and must come before
    // initCoinAndStarCounters, whose labels print these counters.
    initRunCounters();

    DateSave::getData();
    // The helpers below place their sprites from visibleSize, so it has to be set before addBg
    // runs.
    visibleSize = eng::Director::getInstance()->getVisibleSize();
    const float W = visibleSize.width;

    // The eleven object lists are members, empty from construction.
    addBg();

    initCaptain();

    squadButton = eng::Button::create("squad_1.png", "", "");
    squadButton->setPosition(W - 100, 200);
    squadButton->addTouchEventListener([this](eng::Ref* sender, eng::Button::TouchEventType type) {
        btnChangeSquadeCallback(sender, type);
    });
    addChild(squadButton, BattleZ::SquadButton, "squadButton");

    heroSpeed = upgrades::kCaptainSpeed.at(DateSave::hero_speed_state, heroSpeed);

    // Needs myHero and lifeSegments from initCaptain. It shows as many segments as he has life:
    // with life 3, segments 0 to 2 stay visible. With life 0 the end screen is added here, yet the
    // rest of init still runs.
    lifeRefresh();
    // Copied after the speed upgrade is applied, so the base speed includes it.
    heroBaseSpeed = heroSpeed;
    addTouchListener();

    initSkillTimers();
    initCoinAndStarCounters();
    initPauseButtonAndBanner();

    if (isSoundOn) {
        auto* audio = eng::AudioEngine::getInstance();
        audio->setBackgroundMusicVolume(0.5f);
        audio->playBackgroundMusic("sound/bg1.mp3", true);
        audio->setBackgroundMusicVolume(0.5f);
    }

    AddHelicopter();
    // A stored life of 0 has already ended the run in lifeRefresh above; an ended run's loop stays stopped.
    if (!isRunEnded) scheduleUpdate();
    return true;
}

// The run's counters from zero, and the coin value its saved level buys.
void BattleScene::initRunCounters() {
    isSpecialSkillReady = false;
    isSoundOn = true;
    fallenZombieCount = 0;
    coinsCollected = 0;
    starsCollected = 0;
    coinValue = upgrades::kCoinValue.at(DateSave::hero_coin_value_state, 1);
}

// The captain at the centre with his saved life, and his card with its life bar top left.
void BattleScene::initCaptain() {
    const float W = visibleSize.width;
    const float H = visibleSize.height;
    myHero = HeroObject::create();
    myHero->initRunHero(W * 0.5f, H * 0.5f, "man1_move.plist", "man1_move.png", "man1_move_", 6, 0, 0.1f);
    addChild(myHero, BattleZ::Squad, "myHero");

    // Records the captain's starting weapon values. They are read after initRunHero, so anything
    // that call sets on him is included.
    savedWeaponType = weaponType;
    savedFireInterval = myHero->fireInterval;
    savedMagazineSize = myHero->magazineSize;

    // These saved values stand only if the life level below finds no entry. When it does, maximum
    // and current life both take the table's value and he starts at full life.
    myHero->maxLife = DateSave::life_TotalRole;
    myHero->life = DateSave::life_NowRole;

    captainCard = eng::Sprite::create("role_icon_bg.png");
    eng::Size card = captainCard->getContentSize();
    captainCard->setPosition(card.width * 0.8f, H - card.height * 0.6f);
    addChild(captainCard, BattleZ::Squad, "captainCard");
    // The icon and the life bar are children of the card, so their positions are measured inside
    // the card, not on the screen.
    captainIcon = eng::Sprite::create("role_icon_1.png");
    captainIcon->setPosition(card.width * 0.5f, card.height * 0.5f);
    captainCard->addChild(captainIcon, 166, "captainIcon");
    captainLifeBar = eng::Sprite::create("role_life_bg.png");
    captainLifeBar->setPosition(card.width * 0.5f, card.height * 0.2f);
    captainCard->addChild(captainLifeBar, 166, "captainLifeBar");

    // A life level outside 1..3 keeps the saved life and maximum.
    if (const auto life = upgrades::kCaptainLife.at(DateSave::hero_life_state))
        myHero->maxLife = myHero->life = *life;

    // maxLife segments fill the bar. A stored maximum below 1 (a damaged save) would make the step
    // infinite, so such a bar is sized as if the maximum were 1.
    eng::Size bar = captainLifeBar->getContentSize();
    // Example: a bar 160 wide with a maximum of 5 gives a step of 32, and a segment picture 16
    // wide is then stretched by 2.
    float step = bar.width / static_cast<float>(myHero->maxLife >= 1 ? myHero->maxLife : 1);
    // Every slot of lifeSegments gets a sprite, even beyond maxLife, because lifeRefresh walks the
    // whole array and would otherwise meet an empty entry.
    for (size_t i = 0; i < lifeSegments.size(); ++i) {
        auto* segment = eng::Sprite::create("role_life_icon.png");
        float segmentWidth = segment->getContentSize().width;
        // A picture of zero width gets scale 0 instead of a division by zero.
        segment->setScaleX(segmentWidth > 0 ? step / segmentWidth : 0.0f);
        segment->setPosition(segmentWidth / 2 + static_cast<float>(i) * step, bar.height / 2);
        captainLifeBar->addChild(segment, 0, "lifeSegments[" + std::to_string(i) + "]");
        lifeSegments[i] = segment;
    }
}

// The tool ring (hidden until a tool runs) and the special skill's ring, which fills over 5 s.
void BattleScene::initSkillTimers() {
    const float W = visibleSize.width;
    toolIcon = eng::Sprite::create("tool_1.png");
    toolTimer = eng::ProgressTimer::create(eng::Sprite::create("tool_timer_front.png"));
    // A placeholder position: steerHero moves the ring to 60 above the captain. The icon is its
    // child, so it follows and hides with it.
    toolTimer->setPosition(500, 500);
    toolTimer->setVisible(false);
    toolTimer->setType(eng::ProgressTimer::Type::RADIAL);
    addChild(toolTimer, BattleZ::Hud, "toolTimer");
    toolTimer->setPercentage(100);
    eng::Size icon = toolIcon->getContentSize();
    toolIcon->setPosition(icon.width * 0.5f, icon.height * 0.5f);
    toolTimer->addChild(toolIcon, -1, "toolIcon");
    toolTimer->setScale(0.6f);

    specialSkillIcon = eng::Sprite::create("btn_special_1.png");
    specialSkillTimer = eng::ProgressTimer::create(eng::Sprite::create("btn_special_front.png"));
    specialSkillTimer->setPosition(W - 100, 100);
    specialSkillTimer->setVisible(true);
    specialSkillTimer->setType(eng::ProgressTimer::Type::RADIAL);
    addChild(specialSkillTimer, BattleZ::Hud, "specialSkillTimer");
    eng::Size special = specialSkillIcon->getContentSize();
    specialSkillIcon->setPosition(special.width * 0.5f, special.height * 0.5f);
    specialSkillTimer->addChild(specialSkillIcon, -1, "specialSkillIcon");
    specialSkillTimer->setScale(0.6f);
    specialSkillTimer->setVisible(true);
    // Set before the action starts, because ProgressTo runs from the current percentage. The
    // overlay goes from 100 to 0, and only then does the sequence call SpecialSkillReady.
    specialSkillTimer->setPercentage(100);
    specialSkillTimer->runAction(eng::Sequence::create(
        {eng::ProgressTo::create(5.0f, 0), eng::CallFunc::create([this] { SpecialSkillReady(); })}));
}

// The run's coin and star counts top right, each beside its icon.
void BattleScene::initCoinAndStarCounters() {
    const float W = visibleSize.width;
    const float H = visibleSize.height;
    coinIcon = eng::Sprite::create("coin_icon.png");
    coinIcon->setPosition(W - 100, H - 50);
    coinIcon->setScale(2);
    addChild(coinIcon, 0, "coinIcon");

    const std::string counterFont = "font/font.ttf";
    const float counterSize = 36;
    coinCountLabel = eng::Label::createWithTTF(std::to_string(coinsCollected), counterFont, counterSize);
    coinCountLabel->setAnchorPoint({0, 0.5f});
    coinCountLabel->setTextColor({253, 180, 5, 255});
    coinCountLabel->setPosition(W - 70, H - 50);
    addChild(coinCountLabel, BattleZ::Hud, "coinCountLabel");
    starCountLabel = eng::Label::createWithTTF(std::to_string(starsCollected), counterFont, counterSize);
    starCountLabel->setAnchorPoint({0, 0.5f});
    starCountLabel->setTextColor({2, 231, 231, 255});
    starCountLabel->setPosition(W - 70, H - 100);
    addChild(starCountLabel, BattleZ::Hud, "starCountLabel");

    // A long count keeps its place beside its icon and is set smaller so that it ends on the canvas: from
    // its start at W - 70 to 4 short of the right edge.
    const float counterFit = 70 - 4;
    coinCountLabel->setFitWidth(counterFit);
    starCountLabel->setFitWidth(counterFit);

    starIcon = eng::Sprite::create("star_icon.png");
    starIcon->setPosition(W - 100, H - 100);
    starIcon->setScale(2);
    addChild(starIcon, 0, "starIcon");
}

// The pause button top centre, and the banner on the right edge whose marker shows the distance run.
void BattleScene::initPauseButtonAndBanner() {
    const float W = visibleSize.width;
    const float H = visibleSize.height;
    pauseButton = eng::Button::create("btn_pasue.png", "", "");
    pauseButton->setPosition(W * 0.5f, H - pauseButton->getContentSize().height * 0.5f);
    addChild(pauseButton, BattleZ::Overlay, "pauseButton");
    pauseButton->addTouchEventListener(
        [this](eng::Ref* sender, eng::Button::TouchEventType type) { btnPasueInGameCallback(sender, type); });

    rightBanner = eng::Sprite::create("right_banner.png");
    rightBanner->setPosition(W - 20, H * 0.5f);
    addChild(rightBanner, BattleZ::Banner, "rightBanner");
    progressMarker = eng::Sprite::create("head_icon_right.png");
    // The position is inside the banner; y 0 is its bottom edge, where the run starts.
    progressMarker->setPosition(rightBanner->getContentSize().width * 0.5f, 0);
    rightBanner->addChild(progressMarker, 1, "progressMarker");
}

void BattleScene::addBg() {
    const float W = visibleSize.width;
    const float H = visibleSize.height;
    auto* first = BgObject::create();
    first->initBgObjectFirst(W * 0.5f, H * 0.5f, "bg_1.jpg");
    addChild(first, 0);
    auto* second = BgObject::create();
    // One picture height above the first, so the two backgrounds meet edge to edge. The height is
    // read from the first's bodySprite, so that one must be initialised before this line.
    second->initBgObjectFirst(W * 0.5f, H * 0.5f + first->bodySprite->getContentSize().height, "bg_1.jpg");
    addChild(second, 0);
    bgList.pushBack(first);
    bgList.pushBack(second);
}

void BattleScene::AddHelicopter() {
    auto* helicopter = HelicopterObject::create();
    helicopter->initHelicopterObjectFirst(300, 0, "", 0, 0);
    addChild(helicopter, BattleZ::Helicopter);
    // Read after initialisation, so the count passed as the second argument is the one the
    // helicopter holds by then.
    helicopter->shotsLeft = upgrades::kHelicopterShots.at(DateSave::tool_state_5, helicopter->shotsLeft);
    helicopterList.pushBack(helicopter);
}

void BattleScene::SpecialSkillReady() {
    // touchesBegan and touchesMoved test this flag: until it is set, a touch on the skill button
    // steers the captain like any other touch.
    isSpecialSkillReady = true;
}

void BattleScene::playEffect(const char* file) const {
    if (isSoundOn) eng::AudioEngine::getInstance()->playEffect(file);
}
