#pragma once

#include "CommandLine.h"
#include "InputScript.h"
#include "ScriptPlayer.h"
#include "platform/Platform.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace app {

// Seeded random play over every screen, fed through the input script's path, with the game's
// invariants checked after every tick. The same seed, device and clock give the same run, and every
// command played is kept so that a failure can be replayed as an ordinary input script.
class Monkey {
public:
    // A list or the scene growing past these is a leak in the making, not play.
    static constexpr std::size_t kMaxListSize = 2000;
    static constexpr std::size_t kMaxSceneNodes = 50000;
    static constexpr int64_t kRssInterval = 1000;     // ticks between resident-memory samples
    static constexpr int64_t kFieldCheckInterval = 5; // ticks between checks of every actor field
    static constexpr int kOffCanvas = 150;            // how far off the canvas a wild touch may land

    Monkey(uint64_t seed, const Options& options);
    ~Monkey();
    Monkey(const Monkey&) = delete;
    Monkey& operator=(const Monkey&) = delete;

    /// Takes the first snapshot of the saved progress and of the save file; call once after launch.
    void start();
    /// Appends this tick's random input (device pixels), converted exactly as a script's would be.
    void eventsForTick(int64_t tick, float scale, float frameHeight, std::vector<eng::InputEvent>& out);
    /// The same, with design units mapped to pixels through `view`'s canvas.
    void eventsForTick(int64_t tick, const eng::View& view, std::vector<eng::InputEvent>& out);
    void eventsForTick(int64_t tick, ScriptPlayer::Mapping map, std::vector<eng::InputEvent>& out);
    /// Checks every invariant after the tick has run; false (with failure() set) on the first break.
    bool checkAfterTick(int64_t tick);
    /// Prints the summary, or the failure and where its replay was written; the exit status (0 or 3).
    int finish(int64_t ticksRun);

    const std::string& failure() const { return failureText; }
    int64_t failedTick() const { return failTick; }
    uint64_t eventCount() const { return events; }
    /// Every command played so far, as an input script the harness reads back with --input.
    std::string replayScript() const;
    /// One line of what the run reached (screens, purchases, panels, memory).
    std::string summary(int64_t ticksRun) const;

private:
    struct Finger {
        int64_t id = 0;
        double x = 0;
        double y = 0;
        double vx = 0;
        double vy = 0;
        bool offCanvas = false; // started off the canvas, so it may wander there
    };
    struct Gesture {
        std::vector<Finger> fingers;
        int ticksLeft = 0;    // moves still to play before the fingers lift
        int liftFirstAt = -1; // two-finger gestures: ticksLeft at which the first finger lifts
        bool cancel = false;  // end with a cancel instead of an up
        bool active() const { return !fingers.empty(); }
    };
    enum class Context { None, Transition, Menu, Achievements, Shop, Battle, Paused, Results };

    uint64_t next();
    double unit();
    int range(int lo, int hi); // inclusive
    bool chance(double p) { return unit() < p; }

    Context context() const;
    void chooseAction(Context where, int64_t tick);
    bool tapButton(Context where);
    void randomTap(Context where);
    void startTap(double x, double y);
    void startDrag(int fingers, Context where);
    void continueGesture();
    void randomPoint(double& x, double& y, Context where);
    bool forbidden(double x, double y) const;
    void command(ScriptCommand::Kind kind, int64_t finger = 0, double x = 0, double y = 0);

    bool fail(int64_t tick, const std::string& what);
    bool checkProgress(int64_t tick, const nlohmann::json& save);
    bool checkSaveFile(int64_t tick, const nlohmann::json& save);
    bool checkScene(int64_t tick);
    void noteScreens(Context where);
    void sampleRss(int64_t tick);
    std::string replayCommandLine(int64_t frames) const;
    void recordReplay(const std::vector<ScriptCommand>& commands);
    void writeReplay() const;

    uint64_t state;
    uint64_t seed;
    const Options& options;

    // Input.
    std::vector<ScriptCommand> tickCommands;
    Gesture gesture;
    int64_t nextFinger = 1;
    int64_t foregroundAt = 0; // while in the background: the tick that brings the app back
    uint64_t events = 0;
    // The commands played, kept in an unnamed temporary file rather than in memory, so that the
    // resident-memory curve of a long run is the game's own.
    std::FILE* replay = nullptr;
    std::string startingSave; // the save file the run began with, for the replay
    bool hadStartingSave = false;

    // Invariants.
    nlohmann::json lastSave;
    nlohmann::json startSave;
    bool started = false;
    std::string failureText;
    int64_t failTick = 0;
    struct FileStamp {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        int64_t mtimeNs = 0;
        int64_t size = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp stampOf(const std::string& path);
    FileStamp startStamp;
    FileStamp lastStamp;

    // What the run reached.
    std::map<std::string, int64_t> ticksOn;
    Context lastContext = Context::None;
    int64_t battles = 0, pausePanels = 0, resultsPanels = 0, achievementPages = 0, shopVisits = 0;
    int64_t purchases = 0, coinsSpent = 0, saves = 0;
    int64_t taps = 0, buttonTaps = 0, drags = 0, twoFinger = 0, backKeys = 0, backgrounds = 0;
    std::size_t maxListSize = 0;
    std::size_t maxSceneNodes = 0;
    std::vector<double> rssMb;
};

} // namespace app
