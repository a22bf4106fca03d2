#pragma once

namespace eng {

// The game's application object: the engine calls these four at the platform's moments.
// One instance per process; constructing it makes it the instance.
class Application {
public:
    Application();
    virtual ~Application();
    /// The instance, or nullptr.
    static Application* getInstance();

    /// Before the display surface exists: hand View::setSurfaceAttributes the pixel format.
    virtual void initSurfaceAttributes() {}
    /// Once the surface exists; true on success.
    virtual bool applicationDidFinishLaunching() = 0;
    /// The app went to the background.
    virtual void applicationDidEnterBackground() {}
    /// The app came back to the foreground.
    virtual void applicationWillEnterForeground() {}
};

} // namespace eng
