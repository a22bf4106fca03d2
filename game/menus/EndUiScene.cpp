#include "menus/EndUiScene.h"

#include "director/Director.h"
#include "scene/Label.h"
#include "scene/Sprite.h"

#include <new>

eng::Size endUiSceneVisibleSize;
eng::Vec2 endUiSceneorigin;
EndUiScene* endUi = nullptr;

namespace {

struct RowLook {
    const char* title;
    float sixths; // height of the row on the panel, in sixths of the panel height
    eng::Color4B colour;
};

// The index here is also the index into titleLabels, valueLabels, targetTotals and shownTotals,
// and countStep picks its steps by it, so moving an entry means moving its total and its step rule
// too.
const std::array<RowLook, EndUiScene::kRows> kRowLooks = {{
    {"GOLD COLLECTED         +", 5.5f, {250, 225, 126, 255}},
    {"XP COLLECTED            +", 4.5f, {167, 251, 253, 255}},
    {"RUN DISTANCE", 3.5f, {175, 250, 123, 255}},
    {"ZOMBIES DESTROYED", 2.5f, {236, 200, 118, 255}},
    {"SURVIVOR FREED", 1.5f, {255, 255, 165, 255}},
    {"SURVIVOR GATHERED", 0.5f, {255, 255, 255, 255}},
}};

// The anchor at the middle of the left edge keeps the start of the text fixed, so a value that
// grows from 9 to 10 extends to the right.
eng::Label* rowLabel(const std::string& text, eng::Color4B colour, eng::Vec2 position) {
    eng::Label* label =
        eng::Label::createWithTTF(text, "font/font.ttf", 26, eng::Size{}, eng::TextHAlignment::LEFT);
    label->setTextColor(colour);
    label->setAnchorPoint(eng::Vec2(0.0f, 0.5f));
    label->setPosition(position);
    return label;
}

} // namespace

EndUiScene* EndUiScene::create() {
    return eng::createNode<EndUiScene>();
}

EndUiScene::~EndUiScene() {
    // A later overlay may already have taken over the global, and destroying this one must not
    // clear that.
    if (endUi == this) endUi = nullptr;
}

bool EndUiScene::init() {
    if (!eng::Layer::init()) return false;
    setName("EndUiScene");
    // The overlay takes the shape of the screen it covers: after a resize or a rotation that screen
    // keeps the shape it was built for until the next one, and so does whatever is laid over it.
    endUiSceneVisibleSize = eng::Director::getInstance()->getRunningVisibleSize();
    setContentSize(endUiSceneVisibleSize);
    endUiSceneorigin = eng::Director::getInstance()->getVisibleOrigin();
    return true;
}

eng::Sprite* EndUiScene::addPanel(const char* panelImage, const char* bannerImage) {
    const float vw = endUiSceneVisibleSize.width;
    const float vh = endUiSceneVisibleSize.height;
    overlayPanel = eng::Sprite::create(panelImage);
    overlayPanel->setName("overlayPanel");
    overlayPanel->setPosition(vw * 0.5f, vh * 0.5f);
    addChild(overlayPanel, 0);
    const eng::Size p = overlayPanel->getContentSize();

    eng::Sprite* backdrop = eng::Sprite::create("endbg.png");
    backdrop->setPosition(p.width * 0.5f, p.height * 0.5f);
    overlayPanel->addChild(backdrop, -1);

    // The banner sits on the panel: its bottom edge on the panel's top edge.
    eng::Sprite* banner = eng::Sprite::create(bannerImage);
    banner->setPosition(p.width * 0.5f, p.height + 0.5f * banner->getContentSize().height);
    overlayPanel->addChild(banner, 0);
    return overlayPanel;
}

eng::Button* EndUiScene::addPanelButton(const char* title, float dx, const char* name) {
    const eng::Size p = overlayPanel->getContentSize();
    eng::Button* button = eng::Button::create("btn_normol_bg.png", "", "");
    button->setName(name);
    button->setTitleText(title);
    button->setTitleFontSize(32);
    // The position is relative to the panel, and the negative height puts the button's centre
    // below the bottom edge: on a panel 500 high it lies 50 under it.
    button->setPosition(p.width * 0.5f + dx, -p.height * 0.1f);
    overlayPanel->addChild(button, 0);
    return button;
}

void EndUiScene::initEndUiScene() {
    addPanel("end_result_bg.png", "end_result_top_banner.png");
    const eng::Size p = overlayPanel->getContentSize();
    for (size_t i = 0; i < kRows; ++i) {
        const RowLook& look = kRowLooks[i];
        titleLabels[i] =
            rowLabel(look.title, look.colour, eng::Vec2(p.width * 0.1f, p.height / 6.0f * look.sixths));
        titleLabels[i]->setName("titleLabels[" + std::to_string(i) + "]");
        overlayPanel->addChild(titleLabels[i], 1);
    }
    for (size_t i = 0; i < kRows; ++i) {
        const RowLook& look = kRowLooks[i];
        valueLabels[i] =
            rowLabel("00", look.colour, eng::Vec2(p.width * 0.8f, p.height / 6.0f * look.sixths));
        valueLabels[i]->setName("valueLabels[" + std::to_string(i) + "]");
        // A long total keeps its place and is set smaller so that it ends inside the panel's frame.
        valueLabels[i]->setFitWidth(p.width * 0.17f);
        overlayPanel->addChild(valueLabels[i], 1);
    }
    retryButton = addPanelButton("RETRY", -150.0f, "retryButton");
    upgradeButton = addPanelButton("UPGRADE", 150.0f, "upgradeButton");
    scheduleUpdate();
}

void EndUiScene::addPasueUi() {
    addPanel("pasue_bg.png", "pasue_top_banner.png");
    resumeButton = addPanelButton("RESUME", -150.0f, "resumeButton");
    quitButton = addPanelButton("QUIT", 150.0f, "quitButton");
}

// A step is smaller than d or is 1, so for d > 0 the count lands on its target without
// overshooting. On row 0 a difference of 100 goes down by 60, then 11 three times, then 1 seven
// times; on row 4 it goes down by 11 nine times and then by 1.
int32_t EndUiScene::countStep(int row, int32_t d) {
    if (row <= 3 && d > 60) return 60;
    if (d > 11) return 11;
    return 1;
}

void EndUiScene::update(float) {
    for (size_t i = 0; i < kRows; ++i) {
        // A row waits until the row above shows exactly its target, tested after that row has moved in this
        // same frame, so a row with target 0 lets the next one start at once.
        const bool mayMove = i == 0 || shownTotals[i - 1] == targetTotals[i - 1];
        if (mayMove && shownTotals[i] < targetTotals[i])
            shownTotals[i] += countStep(static_cast<int>(i), targetTotals[i] - shownTotals[i]);
    }
    // The texts are written again in each frame, even once the count is done; the null test skips
    // rows that have no label.
    for (size_t i = 0; i < kRows; ++i)
        if (valueLabels[i]) valueLabels[i]->setString(std::to_string(shownTotals[i]));
}

void EndUiScene::btnRetryCallback(eng::Ref*, eng::Button::TouchEventType, eng::Button*) {}

void EndUiScene::btnUpgradeCallback(eng::Ref*, eng::Button::TouchEventType, eng::Button*) {}
