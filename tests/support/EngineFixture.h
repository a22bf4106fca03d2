#pragma once

#include "assets/SpriteFrame.h"
#include "director/Director.h"
#include "platform/headless/HeadlessPlatform.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace eng::test {

// A fresh Director on a 640 x 960 headless backend (scale 1: device y = 960 − design y).
class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        director()->reset();
        director()->setView(new View("test", {640, 960}));
        director()->setPlatform(&platform);
    }
    void TearDown() override {
        director()->reset();
        director()->setPlatform(nullptr);
    }
    static Director* director() { return Director::getInstance(); }
    Scene* runScene() {
        Scene* s = Scene::create();
        director()->runWithScene(s);
        return s;
    }
    void tick(const std::vector<InputEvent>& events = {}) { director()->tick(events); }
    void ticks(int n) {
        for (int i = 0; i < n; ++i)
            tick();
    }
    /// One touch event of one finger at a design point.
    static InputEvent touch(InputEvent::Kind kind, int64_t id, float x, float y) {
        InputEvent e;
        e.kind = kind;
        e.touches.push_back({id, x, 960 - y});
        return e;
    }
    void tap(int64_t id, float x, float y) {
        tick({touch(InputEvent::Kind::TouchesBegan, id, x, y)});
        tick({touch(InputEvent::Kind::TouchesEnded, id, x, y)});
    }

    HeadlessPlatform platform{{640, 960}};
};

/// A solid white w x h texture.
inline TexturePtr solidTexture(int w, int h) {
    return Texture::make("solid", w, h, std::vector<uint8_t>(static_cast<size_t>(w * h * 4), 255));
}

/// An untrimmed frame covering a whole w x h texture.
inline SpriteFramePtr wholeFrame(const char* name, int w, int h) {
    auto f = std::make_shared<SpriteFrame>();
    f->name = name;
    f->texture = solidTexture(w, h);
    f->rect = {0, 0, static_cast<float>(w), static_cast<float>(h)};
    f->originalSize = {static_cast<float>(w), static_cast<float>(h)};
    return f;
}

// A node that counts its updates and reports its destruction.
class ProbeNode : public Node {
public:
    static ProbeNode* create() { return createNode<ProbeNode>(); }
    ~ProbeNode() override {
        if (destroyed) *destroyed = true;
    }
    void update(float dt) override {
        ++updates;
        if (onUpdate) onUpdate(dt);
    }
    int updates = 0;
    bool* destroyed = nullptr;
    std::function<void(float)> onUpdate;
};

} // namespace eng::test
