/*
 * Builds the main menu as a layer and answers its buttons. init measures the screen, then
 * initFirstPage loads the save and lays out the coin panel and the four buttons from that size.
 * Each button forwards its touches to a member handler, which acts only on ENDED and changes the
 * screen, ends the game or opens the achievements page. That page is a child of this layer, and
 * CLOSE and the back key share the one handler that removes it and clears the pointers into it.
 */
#include "menus/FirstPage.h"

#include "assets/audio/AudioEngine.h"
#include "director/Director.h"
#include "flow/Screens.h"
#include "input/EventDispatcher.h"
#include "input/EventListenerTouchOneByOne.h"
#include "scene/Label.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "state/DateSave.h"

#include <new>

// Shared by the whole file rather than held per layer: init writes them, and every layout method
// reads the size, so init must have run first.
eng::Size firstUiVisibleSize;
eng::Vec2 firstUiorigin;

// If the layer cannot be created, the scene is still returned, only empty.
eng::Scene* FirstPage::createFirstPageScene() {
    eng::Scene* scene = eng::Scene::create();
    if (FirstPage* layer = FirstPage::create()) scene->addChild(layer);
    return scene;
}

FirstPage* FirstPage::create() {
    return eng::createNode<FirstPage>();
}

bool FirstPage::init() {
    if (!eng::Layer::init()) return false;
    setName("FirstPage");
    // Read before initFirstPage, which computes its positions from this size.
    firstUiVisibleSize = eng::Director::getInstance()->getVisibleSize();
    firstUiorigin = eng::Director::getInstance()->getVisibleOrigin();
    initFirstPage();
    return true;
}

// Places a button on the vertical centre line at height y and routes its touches to handler. The
// call goes through a member pointer to a virtual method, so an override in a subclass is the one
// that runs.
eng::Button* FirstPage::addMenuButton(const char* title, float y, Handler handler) {
    const float w = firstUiVisibleSize.width;
    eng::Button* button = eng::Button::create("upgradeui/btn_1.png", "", "");
    button->setTitleText(title);
    button->setTitleFontSize(38);
    button->setPosition(w * 0.5f, y);
    addChild(button, 0);
    button->addTouchEventListener(
        [this, button, handler](eng::Ref* sender, eng::Button::TouchEventType type) {
            (this->*handler)(sender, type, button);
        });
    return button;
}

void FirstPage::initFirstPage() {
    // Comes before the coin label is made, because the label takes its text from DateSave::money.
    DateSave::getData();
    const float w = firstUiVisibleSize.width;
    const float h = firstUiVisibleSize.height;

    eng::Sprite* background = eng::Sprite::create("upgradeui/mainbg.png");
    background->setPosition(w * 0.5f, h * 0.5f);
    addChild(background, 0);

    coinPanel = eng::Sprite::create("first_page_icon_bg.png");
    coinPanel->setName("coinPanel");
    const eng::Size panel = coinPanel->getContentSize();
    // The x scales with the panel and the y with the screen: a panel 200 wide on a screen 800 high
    // goes to (120, 80).
    coinPanel->setPosition(0.6f * panel.width, 0.1f * h);
    addChild(coinPanel, 0);

    menuCoinIcon = eng::Sprite::create("icon_coin_big.png");
    menuCoinIcon->setName("menuCoinIcon");
    // Icon and label are children of the panel, so their positions are fractions of its size and
    // not of the screen's.
    menuCoinIcon->setPosition(0.2f * panel.width, 0.5f * panel.height);
    coinPanel->addChild(menuCoinIcon, 0);

    coinLabel = eng::Label::createWithTTF(std::to_string(DateSave::money), "font/font.ttf", 36, eng::Size{},
                                          eng::TextHAlignment::LEFT);
    coinLabel->setName("coinLabel");
    coinLabel->setTextColor(eng::Color4B{253, 180, 5, 255});
    coinLabel->setAnchorPoint(eng::Vec2(0.0f, 0.5f));
    coinLabel->setPosition(0.5f * panel.width, 0.5f * panel.height);
    // The count grows to the right from the panel's middle; a long one is set smaller so that it ends
    // inside the panel's frame.
    coinLabel->setFitWidth(0.47f * panel.width);
    coinPanel->addChild(coinLabel, 307);

    // The buttons step down by a tenth of the height: on a screen 800 high they sit at 640, 560,
    // 480 and 400.
    addMenuButton("PLAY", h * 0.8f, &FirstPage::btnStartCallback);
    addMenuButton("UPGRADE", h * 0.7f, &FirstPage::btnUpgradeCallback);
    addMenuButton("ACHIEVEMENT", h * 0.6f, &FirstPage::btnAchievementCallback);
    addMenuButton("EXIT", h * 0.5f, &FirstPage::btnExitCallback);
}

void FirstPage::btnStartCallback(eng::Ref*, eng::Button::TouchEventType type, eng::Button*) {
    if (type != eng::Button::TouchEventType::ENDED) return;
    flow::screens().goToBattle();
}

void FirstPage::btnUpgradeCallback(eng::Ref*, eng::Button::TouchEventType type, eng::Button*) {
    if (type != eng::Button::TouchEventType::ENDED) return;
    flow::screens().goToShop();
}

void FirstPage::btnAchievementCallback(eng::Ref*, eng::Button::TouchEventType type, eng::Button*) {
    if (type != eng::Button::TouchEventType::ENDED) return;
    addAchievementPage();
}

void FirstPage::btnExitCallback(eng::Ref*, eng::Button::TouchEventType type, eng::Button*) {
    if (type != eng::Button::TouchEventType::ENDED) return;
    eng::AudioEngine::getInstance()->stopBackgroundMusic();
    eng::Director::getInstance()->end();
}

// Closes the achievements page; the name differs by one letter from btnAchievementCallback, which
// opens it. Sender and button are ignored, so pressBackKey can pass null for both.
void FirstPage::btnAchievemenCallback(eng::Ref*, eng::Button::TouchEventType type, eng::Button*) {
    if (type != eng::Button::TouchEventType::ENDED) return;
    // With no page open there is nothing to remove, and the call does nothing.
    if (!achievementPage) return;
    achievementPage->removeFromParent();
    achievementPage = nullptr;
    // The icons were children of the removed page, so their pointers are dropped along with the
    // page's own.
    achievementIcons.fill(nullptr);
}

void FirstPage::pressBackKey() {
    if (achievementPage) btnAchievemenCallback(nullptr, eng::Button::TouchEventType::ENDED, nullptr);
}

void FirstPage::addAchievementPage() {
    const float w = firstUiVisibleSize.width;
    const float h = firstUiVisibleSize.height;

    achievementPage = eng::Sprite::create("upgradeui/bg_in_1.png");
    achievementPage->setName("achievementPage");
    achievementPage->setContentSize(eng::Size(w, h));
    achievementPage->setPosition(w * 0.5f, h * 0.5f);
    addChild(achievementPage, 0);

    // The open page claims every touch that its CLOSE button does not: nothing beneath it reacts, so
    // neither PLAY nor a second ACHIEVEMENT can fire while it is open (achievementPage holds one page
    // only, and CLOSE removes only that one).
    auto* blocker = eng::EventListenerTouchOneByOne::create();
    blocker->setSwallowTouches(true);
    blocker->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
        blocker, achievementPage);

    eng::Size a;
    for (int n = 1; n <= kAchievementCount; ++n) {
        eng::Sprite* icon = eng::Sprite::create("upgradeui/achievement_" + std::to_string(n) + ".png");
        // The first icon's width sets the column spacing for all of them, whatever size the later
        // images have.
        if (n == 1) a = icon->getContentSize();
        // Five icons to a row: n = 8 gives row 1, column 2, and with a first icon 100 wide that is
        // x = 50 + 60 + 200 = 310, y = h - 290. The 23 icons fill four rows and three places of a
        // fifth.
        const int row = (n - 1) / 5;
        const int column = (n - 1) % 5;
        icon->setName("achievementIcons[" + std::to_string(n - 1) + "]");
        icon->setPosition(a.width * 0.5f + 60.0f + static_cast<float>(column) * a.width,
                          h - 180.0f - 110.0f * static_cast<float>(row));
        achievementPage->addChild(icon, 0);
        achievementIcons[static_cast<size_t>(n - 1)] = icon;
    }

    eng::Button* close = eng::Button::create("upgradeui/btn_1.png", "", "");
    close->setTitleText("CLOSE");
    close->setTitleFontSize(38);
    close->setPosition(w * 0.7f, 100.0f);
    achievementPage->addChild(close, 0);
    close->addTouchEventListener([this, close](eng::Ref* sender, eng::Button::TouchEventType type) {
        btnAchievemenCallback(sender, type, close);
    });
}
