/*
 * Builds the battle layer by allocation, then init, and wraps it in a scene, which stays empty if
 * either step fails.
 */
#include "battle/BattleScene.h"

#include "scene/Scene.h"

#include <new>

eng::Scene* BattleScene::createBattleScene() {
    eng::Scene* scene = eng::Scene::create();
    if (BattleScene* layer = BattleScene::create()) scene->addChild(layer);
    return scene;
}

BattleScene* BattleScene::create() {
    auto* layer = new (std::nothrow) BattleScene();
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    // After a failed allocation the pointer is null, which delete ignores.
    delete layer;
    return nullptr;
}

bool BattleScene::init() {
    if (!eng::Layer::init()) return false;
    setName("BattleScene");
    return true;
}
