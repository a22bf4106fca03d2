#pragma once

#include "director/View.h"
#include "platform/DrawList.h"
#include "platform/Platform.h"
#include "scene/Action.h"
#include "scene/Scene.h"

#include <memory>
#include <set>
#include <vector>

namespace eng {

class ActionManager;
class EventDispatcher;
class Scheduler;
class RadialWipeTransition;

// The main loop, once per tick (tick()): deliver input, then unless the main loop is stopped step
// the actions, run the scheduled updates and draw, then drain the release pool. Engine time moves
// a fixed interval (0.025 s) per tick. A scene replacement takes effect in the tick it is asked
// for; what is started or scheduled during a tick first steps in the next.
// What one tick cost, measured by the Director: wall time of its phases and the size of its frame.
struct FrameStats {
    int64_t updateMicros = 0;   // input, screen changes, actions, scheduled updates, the pool's drain
    int64_t drawListMicros = 0; // the scene turning itself into draw commands
    int64_t renderMicros = 0;   // the backend rasterising and presenting them
    uint32_t drawCalls = 0;     // triangle commands in the list (each one draw of one texture)
    uint32_t quads = 0;         // their triangles ÷ 2
    bool drew = false;          // false while the main loop is stopped
};

class Director {
public:
    static Director* getInstance();

    /// The backend frames go to (not owned). Its frame size becomes the view's.
    void setPlatform(Platform* platform);
    Platform* getPlatform() const { return platform_; }
    /// The view (owned by the Director).
    void setView(View* view);
    View* getView() const { return view_.get(); }
    /// The visible size a screen built now is laid out for (the policy's, after every resize).
    Size getVisibleSize() const;
    /// The visible size the running screen was laid out for: what an overlay laid over it and the
    /// drawing of it use. After a resize it stays until the next screen runs; with no screen it is
    /// getVisibleSize().
    Size getRunningVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    Size getWinSize() const { return getVisibleSize(); }

    /// Runs the first scene, at once.
    void runWithScene(Scene* scene);
    /// Replaces the running scene (at once, or through a RadialWipeTransition passed as `scene`).
    void replaceScene(Scene* scene);
    /// The running scene (during a transition the incoming one).
    Scene* getRunningScene() const { return running_.get(); }
    bool isInTransition() const;
    /// A node drawn over every screen and every transition, in design units of the visible canvas: a
    /// notice of the host's, outside the game's screens. It is no scene's child, so it takes no touches,
    /// runs no actions and is in no scene dump. nullptr removes it.
    void setNotificationNode(Node* node);
    Node* getNotificationNode() const { return notification_.get(); }

    /// Stops the main loop: no actions, updates or drawing until startAnimation (input still comes).
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }
    /// Ends the main loop; the host stops ticking after the current tick.
    void end() { ended_ = true; }
    bool hasEnded() const { return ended_; }
    /// The frame interval in seconds (kept for the game's call; engine time stays 0.025 s steps if
    /// that is what was set).
    void setAnimationInterval(double seconds);
    double getAnimationInterval() const { return interval_; }
    Micros getIntervalMicros() const { return intervalMicros_; }

    /// One tick with the input the host collected since the last; it ends with the audio device's tick.
    void tick(const std::vector<InputEvent>& events);
    /// Ticks run so far (every call of tick()).
    uint64_t getTicks() const { return ticks_; }
    /// Ticks in which the main loop ran.
    uint64_t getTotalFrames() const { return totalFrames_; }
    /// The cost of the last tick.
    const FrameStats& getLastFrameStats() const { return stats_; }
    /// The list drawn in the last drawn tick.
    const DrawList& getLastDrawList() const { return *frame_; }

    EventDispatcher* getEventDispatcher() const;
    ActionManager* getActionManager() const;
    Scheduler* getScheduler() const;

    /// Drops the scenes, actions, updates, listeners and pooled objects and restores the defaults
    /// (tests, and the host at exit).
    void reset();
    /// reset(), and also no backend and a fresh default view: the Director a new process has (tests).
    void resetToProcessStart();

private:
    Director();
    void deliver(const InputEvent& event);
    void applyPendingScene();
    void draw();
    void updateVisibleSize();

    Platform* platform_ = nullptr;
    std::unique_ptr<View> view_;
    RefPtr<Scene> running_;
    RefPtr<Scene> pending_;
    RefPtr<Node> notification_;
    bool hasPending_ = false;
    struct Wipe {
        Micros duration = 0;
        Micros elapsed = 0;
        bool captured = false;
        std::shared_ptr<DrawList> snapshot;
    };
    std::unique_ptr<Wipe> wipe_;
    std::unique_ptr<DrawList> frame_;
    std::set<int64_t> outsideTouches_; // fingers that came down in a band, until they lift
    bool animating_ = true;
    bool ended_ = false;
    bool releasePictures_ = false; // a screen change finished in this tick
    double interval_ = 0.025;
    Micros intervalMicros_ = 25000;
    uint64_t ticks_ = 0;
    uint64_t totalFrames_ = 0;
    FrameStats stats_;
};

} // namespace eng
