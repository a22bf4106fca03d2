#include "shell/GameApplication.h"

#include "assets/FileUtils.h"
#include "battle/BattleScene.h"
#include "director/Director.h"
#include "director/View.h"
#include "scene/Label.h"
#include "scene/Layer.h"
#include "scene/Scene.h"

void GameApplication::initSurfaceAttributes() {
    eng::View::setSurfaceAttributes(eng::SurfaceAttributes{8, 8, 8, 8, 24, 8});
}

bool GameApplication::applicationDidFinishLaunching() {
    auto* director = eng::Director::getInstance();
    if (!director->getView())
        director->setView(eng::View::createWithRect("Squad Run", eng::Rect(0, 0, 640, 960), 1.0f));
    director->getView()->setDesignResolutionSize(640, 960, eng::ResolutionPolicy::FIXED_WIDTH);
    director->setAnimationInterval(0.025);
    eng::FileUtils::getInstance()->addSearchPath("res");

    // A title screen stands in until the menus exist.
    auto* scene = eng::Scene::create();
    auto* layer = eng::Layer::create();
    scene->addChild(layer);
    auto size = director->getVisibleSize();
    auto* title = eng::Label::createWithTTF("Squad Run", "font/font.ttf", 64);
    title->setPosition(size.width / 2, size.height / 2);
    title->setName("titleLabel");
    layer->addChild(title);
    director->runWithScene(scene);
    return true;
}

void GameApplication::applicationDidEnterBackground() {
    eng::Director::getInstance()->stopAnimation();
}

void GameApplication::applicationWillEnterForeground() {
    eng::Director::getInstance()->startAnimation();
}

void GameApplication::dumpState(nlohmann::json& out) {
    dumpBattleState(out);
}
