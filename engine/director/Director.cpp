#include "director/Director.h"

#include "assets/Font.h"
#include "assets/ImagePreloader.h"
#include "assets/SpriteFrameCache.h"
#include "assets/TextureCache.h"
#include "base/Log.h"
#include "director/Application.h"
#include "director/RadialWipeTransition.h"
#include "input/EventDispatcher.h"
#include "scene/ActionManager.h"
#include "scene/RadialFan.h"
#include "scene/Scheduler.h"
#include "scene/Screen.h"

#include <chrono>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <cmath>

namespace eng {

Director* Director::getInstance() {
    static Director director;
    return &director;
}

namespace {
// The view a process starts with, before the game's launch sets its design resolution; it has no title
// of its own (the program names its window).
View* defaultView() {
    return new View("", Size{640, 960});
}
} // namespace

Director::Director() : view_(defaultView()), frame_(std::make_unique<DrawList>()) {
    // Constructed first so they outlive the Director: its scenes' nodes use them when destroyed at exit.
    ActionManager::getInstance();
    Scheduler::getInstance();
    AutoreleasePool::instance();
    EventDispatcher::getInstance(); // also installs its node hook
    view_->setPolicyListener([this] { updateVisibleSize(); });
    updateVisibleSize();
}

void Director::setPlatform(Platform* platform) {
    platform_ = platform;
    if (platform_ && view_) {
        const Size s = platform_->frameSize();
        view_->setFrameSize(s.width, s.height);
        updateVisibleSize();
    }
}

void Director::setView(View* view) {
    view_.reset(view);
    // The game sets the design resolution on the view itself; screens built after it must see it.
    if (view_) view_->setPolicyListener([this] { updateVisibleSize(); });
    if (view_ && platform_) {
        const Size s = platform_->frameSize();
        view_->setFrameSize(s.width, s.height);
    }
    updateVisibleSize();
}

void Director::updateVisibleSize() {
    Screen::set(getVisibleSize(), getVisibleOrigin());
    // Labels rasterise their glyphs for the canvas's pixels.
    Font::setPixelScale(view_ ? view_->getScale() : 1.0f);
}

Size Director::getVisibleSize() const {
    return view_ ? view_->getVisibleSize() : Size{640, 960};
}

Size Director::getRunningVisibleSize() const {
    if (running_) {
        const Size shown = running_->getContentSize();
        if (shown.width > 0 && shown.height > 0) return shown;
    }
    return getVisibleSize();
}

Vec2 Director::getVisibleOrigin() const {
    return view_ ? view_->getVisibleOrigin() : Vec2{};
}

EventDispatcher* Director::getEventDispatcher() const {
    return EventDispatcher::getInstance();
}

ActionManager* Director::getActionManager() const {
    return ActionManager::getInstance();
}

Scheduler* Director::getScheduler() const {
    return Scheduler::getInstance();
}

void Director::setAnimationInterval(double seconds) {
    interval_ = seconds > 0 ? seconds : 0.025;
    intervalMicros_ = toMicros(interval_);
}

bool Director::isInTransition() const {
    return wipe_ != nullptr;
}

void Director::runWithScene(Scene* scene) {
    if (!scene) return;
    if (running_) {
        replaceScene(scene);
        return;
    }
    pending_ = scene;
    hasPending_ = true;
    applyPendingScene();
}

void Director::replaceScene(Scene* scene) {
    if (!scene) return;
    // Taken up before this tick draws (asked outside a tick: in the next tick, before any input).
    pending_ = scene;
    hasPending_ = true;
    // Nothing more is decoded ahead until the change is over and the old screen's pictures are gone.
    ImagePreloader::getInstance()->hold(true);
}

void Director::applyPendingScene() {
    if (!hasPending_) return;
    hasPending_ = false;
    RefPtr<Scene> next = std::move(pending_);
    pending_.reset();
    Micros wipeLength = -1;
    if (auto* wipe = dynamic_cast<RadialWipeTransition*>(next.get())) {
        wipeLength = wipe->getDurationMicros();
        next = wipe->getInScene();
    }
    if (next == running_) return;
    // At the end of this tick what only the old screen held can go (the snapshot keeps what it drew).
    releasePictures_ = true;
    RefPtr<Scene> old = std::move(running_);
    if (old) {
        // The old screen stops everything of its own and is released with everything on it.
        if (old->isRunning()) old->onExit();
        old->cleanup();
    }
    if (wipeLength > 0 && old) {
        auto w = std::make_unique<Wipe>();
        w->duration = wipeLength;
        // The snapshot is the old screen's last frame, without any snapshot of an earlier wipe.
        w->snapshot = std::make_shared<DrawList>();
        w->snapshot->designSize = frame_->designSize;
        w->snapshot->canvas = frame_->canvas;
        for (const DrawCommand& c : frame_->commands) {
            if (c.kind != DrawCommand::Kind::Triangles) continue;
            DrawCommand copy = c;
            copy.firstVertex = static_cast<uint32_t>(w->snapshot->vertices.size());
            w->snapshot->vertices.insert(w->snapshot->vertices.end(),
                                         frame_->vertices.begin() + c.firstVertex,
                                         frame_->vertices.begin() + c.firstVertex + c.vertexCount);
            w->snapshot->commands.push_back(std::move(copy));
        }
        wipe_ = std::move(w);
    } else {
        wipe_.reset();
    }
    running_ = next;
    if (view_) view_->setShownDesignSize(running_->getContentSize());
    getEventDispatcher()->setSceneRoot(running_.get());
    getEventDispatcher()->setEnabled(wipe_ == nullptr);
    running_->onEnter();
}

namespace {
KeyCode keyCodeOf(InputKey key) {
    switch (key) {
    case InputKey::Left:
        return KeyCode::LEFT_ARROW;
    case InputKey::Right:
        return KeyCode::RIGHT_ARROW;
    case InputKey::Up:
        return KeyCode::UP_ARROW;
    case InputKey::Down:
        return KeyCode::DOWN_ARROW;
    case InputKey::Enter:
        return KeyCode::ENTER;
    case InputKey::Space:
        return KeyCode::SPACE;
    case InputKey::Tab:
        return KeyCode::TAB;
    case InputKey::GamepadA:
        return KeyCode::GAMEPAD_A;
    case InputKey::GamepadY:
        return KeyCode::GAMEPAD_Y;
    }
    return KeyCode::ENTER;
}
} // namespace

void Director::deliver(const InputEvent& e) {
    EventDispatcher* d = getEventDispatcher();
    auto touches = [&](EventTouch::EventCode code) {
        std::vector<int64_t> ids;
        std::vector<Vec2> points;
        for (const DeviceTouch& t : e.touches) {
            // A finger that comes down in a band beside the canvas touches nothing of the game, to its
            // end; one that came down on the canvas is followed wherever it goes.
            if (code == EventTouch::EventCode::BEGAN && view_ && !view_->canvasContains(t.x, t.y)) {
                outsideTouches_.insert(t.id);
                continue;
            }
            if (outsideTouches_.count(t.id)) {
                if (code != EventTouch::EventCode::MOVED && code != EventTouch::EventCode::BEGAN)
                    outsideTouches_.erase(t.id);
                continue;
            }
            ids.push_back(t.id);
            points.push_back(view_ ? view_->deviceToDesign(t.x, t.y) : Vec2{t.x, t.y});
        }
        if (!ids.empty()) d->dispatchTouches(code, ids, points);
    };
    switch (e.kind) {
    case InputEvent::Kind::TouchesBegan:
        touches(EventTouch::EventCode::BEGAN);
        break;
    case InputEvent::Kind::TouchesMoved:
        touches(EventTouch::EventCode::MOVED);
        break;
    case InputEvent::Kind::TouchesEnded:
        touches(EventTouch::EventCode::ENDED);
        break;
    case InputEvent::Kind::TouchesCancelled:
        touches(EventTouch::EventCode::CANCELLED);
        break;
    case InputEvent::Kind::KeyBack:
        d->dispatchKey(KeyCode::BACK);
        break;
    case InputEvent::Kind::Background:
        if (Application* app = Application::getInstance()) app->applicationDidEnterBackground();
        break;
    case InputEvent::Kind::Foreground:
        if (Application* app = Application::getInstance()) app->applicationWillEnterForeground();
        break;
    case InputEvent::Kind::Resized:
        if (view_ && e.width > 0 && e.height > 0) {
            view_->setFrameSize(static_cast<float>(e.width), static_cast<float>(e.height));
            updateVisibleSize();
            // A stopped main loop draws nothing, so the resized window would show a stale or empty
            // frame: draw the standing scene once at its new place (nothing steps).
            if (!animating_ && !wipe_) draw();
        }
        break;
    case InputEvent::Kind::Quit:
        end();
        break;
    case InputEvent::Kind::ToggleFullscreen:
        break; // the window backend handles it
    case InputEvent::Kind::KeyPressed:
        d->dispatchKeyPressed(keyCodeOf(e.key));
        break;
    case InputEvent::Kind::KeyReleased:
        d->dispatchKeyReleased(keyCodeOf(e.key));
        break;
    case InputEvent::Kind::Stick:
        d->dispatchStick({e.stickX, e.stickY});
        break;
    }
}

namespace {
constexpr size_t kPreloadUploadBytesPerTick = 4u << 20;

// Released pictures are megabytes each. glibc keeps freed blocks of the heap resident, and a picture of
// another size may not fit the hole one left, so the pages of free blocks go back to the system at once.
void returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
using StatsClock = std::chrono::steady_clock;
int64_t microsSince(StatsClock::time_point from, StatsClock::time_point to) {
    return std::chrono::duration_cast<std::chrono::microseconds>(to - from).count();
}
} // namespace

void Director::tick(const std::vector<InputEvent>& events) {
    ++ticks_;
    const auto start = StatsClock::now();
    stats_ = FrameStats{};
    ActionManager* actions = getActionManager();
    Scheduler* scheduler = getScheduler();
    // What was started or scheduled during the last tick becomes eligible now.
    actions->beginTick();
    scheduler->beginTick();
    // Pictures decoded ahead join the texture cache, and a few megabytes of them go to the backend, so the
    // tick that first shows them neither decodes nor uploads; sounds decoded ahead go to the audio device.
    ImagePreloader::getInstance()->collect(
        kPreloadUploadBytesPerTick,
        [this](const TexturePtr& t) {
            if (platform_) platform_->prepareTexture(t);
        },
        [this](const std::string& path, PcmPtr pcm) {
            if (platform_) platform_->audio().addDecodedSound(path, std::move(pcm));
        });
    for (const InputEvent& e : events)
        deliver(e);
    applyPendingScene();
    if (animating_) {
        ++totalFrames_;
        if (wipe_ && wipe_->captured) {
            wipe_->elapsed += intervalMicros_;
        }
        actions->update(intervalMicros_);
        scheduler->update(static_cast<float>(interval_));
        applyPendingScene();
        draw();
        stats_.drew = true;
        if (wipe_ && wipe_->elapsed >= wipe_->duration) {
            wipe_.reset();
            getEventDispatcher()->setEnabled(true);
            releasePictures_ = true;
        }
    }
    // Sound goes on whether or not the main loop runs: a tick-clocked device mixes its 1,200 frames.
    if (platform_) platform_->audio().endTick();
    AutoreleasePool::instance().clear();
    if (releasePictures_) {
        // A screen left behind, or its snapshot at the end of the wipe, is gone: the pictures only it held
        // go (sheets first, which hold their pictures), except those the screens ahead need. Decoding
        // ahead waits while the snapshot still holds the old screen's.
        releasePictures_ = false;
        SpriteFrameCache::getInstance()->releaseUnused();
        if (TextureCache::getInstance()->releaseUnused() > 0) returnFreedMemory();
        ImagePreloader::getInstance()->hold(wipe_ != nullptr);
    }
    stats_.updateMicros = microsSince(start, StatsClock::now()) - stats_.drawListMicros - stats_.renderMicros;
}

void Director::draw() {
    const auto start = StatsClock::now();
    DrawList& list = *frame_;
    list.clear();
    list.designSize = getRunningVisibleSize();
    list.canvas = view_ ? view_->getCanvasRect() : Rect{};
    bool wiping = wipe_ != nullptr;
    if (wiping && !wipe_->captured) {
        DrawCommand capture;
        capture.kind = DrawCommand::Kind::CaptureSnapshot;
        list.commands.push_back(capture);
        wipe_->captured = true;
    }
    if (running_) running_->visit(list, AffineTransform::identity(), RenderState{});
    if (wiping) {
        list.snapshot = wipe_->snapshot.get();
        const float done = wipe_->duration > 0 ? static_cast<float>(static_cast<double>(wipe_->elapsed) /
                                                                    static_cast<double>(wipe_->duration))
                                               : 1.0f;
        // The snapshot covers what the revealing edge has not yet passed: from the edge clockwise
        // back to 12 o'clock.
        const Size vs = list.designSize;
        const std::vector<Vec2> fan = radialFan({0, 0, vs.width, vs.height}, done, 1.0f);
        if (fan.size() >= 3) {
            DrawCommand c;
            c.kind = DrawCommand::Kind::SnapshotTriangles;
            c.firstVertex = static_cast<uint32_t>(list.vertices.size());
            for (size_t i = 1; i + 1 < fan.size(); ++i) {
                for (const Vec2& p : {fan[0], fan[i], fan[i + 1]})
                    list.vertices.push_back(Vertex{p, p, Color4B{}});
            }
            c.vertexCount = static_cast<uint32_t>(list.vertices.size()) - c.firstVertex;
            list.commands.push_back(c);
        }
    }
    if (notification_) notification_->visit(list, AffineTransform::identity(), RenderState{});
    const auto built = StatsClock::now();
    stats_.drawListMicros = microsSince(start, built);
    for (const DrawCommand& c : list.commands) {
        if (c.kind == DrawCommand::Kind::CaptureSnapshot) continue;
        ++stats_.drawCalls;
        stats_.quads += c.vertexCount / 6;
    }
    if (platform_) platform_->render(list, view_ ? view_->getScale() : 1.0f);
    stats_.renderMicros = microsSince(built, StatsClock::now());
}

void Director::setNotificationNode(Node* node) {
    notification_ = node;
}

void Director::reset() {
    if (running_) {
        if (running_->isRunning()) running_->onExit();
        running_->cleanup();
    }
    running_.reset();
    pending_.reset();
    notification_.reset();
    hasPending_ = false;
    if (view_) view_->setShownDesignSize({});
    wipe_.reset();
    outsideTouches_.clear();
    frame_->clear();
    getEventDispatcher()->setSceneRoot(nullptr);
    getEventDispatcher()->removeAllEventListeners();
    getEventDispatcher()->setEnabled(true);
    getActionManager()->clear();
    getScheduler()->clear();
    animating_ = true;
    ended_ = false;
    ticks_ = totalFrames_ = 0;
    setAnimationInterval(0.025);
    AutoreleasePool::instance().clear();
}

void Director::resetToProcessStart() {
    reset();
    platform_ = nullptr;
    setView(defaultView());
}

} // namespace eng
