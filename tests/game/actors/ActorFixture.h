#pragma once

#include "assets/FileUtils.h"
#include "assets/SpriteFrameCache.h"
#include "director/Director.h"
#include "director/View.h"
#include "platform/headless/HeadlessPlatform.h"
#include "scene/Layer.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Field actors on a bare layer of a running headless screen, with the built resources. tick() is one
// engine tick of 0.025 s: actions started between ticks first step in the next one.
class FieldActorTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::FileUtils::getInstance()->addSearchPath(SQUADRUN_RES_DIR);
        platform.setFrameSize({640, 960});
        auto* director = eng::Director::getInstance();
        director->reset();
        director->setPlatform(&platform);
        auto* view = eng::View::createWithRect("field test", eng::Rect(0, 0, 640, 960), 1.0f);
        director->setView(view);
        view->setFrameSize(640, 960);
        view->setDesignResolutionSize(640, 960, eng::ResolutionPolicy::FIXED_WIDTH);
        director->setAnimationInterval(0.025);
        auto* scene = eng::Scene::create();
        layer = eng::Layer::create();
        scene->addChild(layer);
        director->runWithScene(scene);
        tick();
    }

    void TearDown() override { eng::Director::getInstance()->reset(); }

    void tick(int count = 1) {
        for (int i = 0; i < count; ++i)
            eng::Director::getInstance()->tick({});
    }

    static eng::SpriteFramePtr frame(const std::string& name) {
        return eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    }

    eng::HeadlessPlatform platform;
    eng::Layer* layer = nullptr;
};
