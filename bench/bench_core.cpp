// The engine's per-tick cost: 5,000 moving, rotating sprites turned into one draw list, and the
// action manager stepping 10,000 running actions. Both run whole Director ticks on the headless
// backend, so the figures include input delivery, the pool drain and the draw-list build.
#include "actions/Actions.h"
#include "director/Director.h"
#include "platform/headless/HeadlessPlatform.h"
#include "scene/ActionManager.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace eng;

SpriteFramePtr frame() {
    auto f = std::make_shared<SpriteFrame>();
    f->name = "bench.png";
    f->texture = Texture::make("bench", 8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
    f->rect = {0, 0, 8, 8};
    f->originalSize = {8, 8};
    return f;
}

struct World {
    HeadlessPlatform platform{{720, 1280}};
    Scene* scene = nullptr;
    World() {
        Director* d = Director::getInstance();
        d->reset();
        d->setPlatform(&platform);
        scene = Scene::create();
        d->runWithScene(scene);
    }
    ~World() {
        Director::getInstance()->reset();
        Director::getInstance()->setPlatform(nullptr);
    }
};

void BM_TickOf5000Sprites(benchmark::State& state) {
    World world;
    const SpriteFramePtr f = frame();
    for (int i = 0; i < 5000; ++i) {
        Sprite* s = Sprite::createWithSpriteFrame(f);
        s->setPosition(static_cast<float>(i % 640), static_cast<float>(i / 5));
        s->setRotation(static_cast<float>(i % 360));
        s->runAction(RepeatForever::create(
            Sequence::create({MoveTo::create(1.0f, {320, 500}), MoveTo::create(1.0f, {0, 0})})));
        world.scene->addChild(s, i % 7);
    }
    const std::vector<InputEvent> none;
    Director::getInstance()->tick(none);
    for (auto _ : state)
        Director::getInstance()->tick(none);
    benchmark::DoNotOptimize(Director::getInstance()->getLastDrawList().vertices.data());
    state.counters["vertices"] =
        static_cast<double>(Director::getInstance()->getLastDrawList().vertices.size());
}
BENCHMARK(BM_TickOf5000Sprites)->Unit(benchmark::kMillisecond);

void BM_TickOf10000RunningActions(benchmark::State& state) {
    World world;
    // 2,500 invisible nodes with four actions each: nothing to draw, so the tick is the actions.
    for (int i = 0; i < 2500; ++i) {
        Node* n = Node::create();
        world.scene->addChild(n);
        n->runAction(RepeatForever::create(MoveTo::create(0.5f, {100, 100})));
        n->runAction(RepeatForever::create(ScaleTo::create(0.5f, 2)));
        n->runAction(
            RepeatForever::create(Sequence::create({DelayTime::create(0.1f), CallFunc::create([] {})})));
        n->runAction(RepeatForever::create(Blink::create(1.0f, 3)));
    }
    const std::vector<InputEvent> none;
    Director::getInstance()->tick(none);
    for (auto _ : state)
        Director::getInstance()->tick(none);
    state.counters["actions"] = static_cast<double>(Director::getInstance()->getActionManager()->size());
}
BENCHMARK(BM_TickOf10000RunningActions)->Unit(benchmark::kMillisecond);

} // namespace
