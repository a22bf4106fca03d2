#pragma once

#include "CommandLine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eng {
class Application;
class SaveFolderLock;
class View;
struct InputEvent;
} // namespace eng

namespace app {

// Makes the game's application object (constructing it makes it eng::Application's instance).
using ApplicationFactory = std::function<std::unique_ptr<eng::Application>()>;

// A tool that joins a run beside the script: the run report, and the lab program's monkey. Every tick its
// input comes after the script's and before the bot's; after the tick it looks at what happened.
class RunTool {
public:
    virtual ~RunTool() = default;
    /// Once, after the game's launch and before the first tick.
    virtual void start() {}
    virtual void eventsForTick(int64_t /*tick*/, const eng::View& /*view*/,
                               std::vector<eng::InputEvent>& /*events*/) {}
    /// After the tick ran; false stops the run.
    virtual bool afterTick(int64_t /*tick*/) { return true; }
    /// True once the tool has what it came for; the run stops.
    virtual bool done() const { return false; }
    /// At the end of the run: the exit status it asks for (0 none, 1 a file it could not write, 3 a
    /// broken invariant; the highest of all tools wins).
    virtual int finish(int64_t /*ticksRun*/) { return 0; }
};

// What a program built on the harness adds to the game's: flags, a job it does instead of a run, and
// tools that join the run. The game itself adds nothing.
struct HarnessExtension {
    FlagExtension flags;
    /// After the parse: an exit status when the program did its own job instead of a run.
    std::function<std::optional<int>(Options&, const char* argv0)> instead;
    /// The run's tools, made after the game's launch, in the order their input joins the tick.
    std::function<std::vector<std::unique_ptr<RunTool>>(const Options&)> tools;
};

/// The whole program: parse the command line, check the folders, launch the game, run the ticks,
/// write the dumps. Returns the exit status (0 done, 1 runtime error at start-up or a file that
/// could not be written, 2 usage error, 3 a --monkey invariant failed). Messages go to standard error, --help
/// and --version to standard output.
int runMain(int argc, const char* const* argv, const ApplicationFactory& makeApplication,
            const HarnessExtension& extension = {});

/// runMain, with memory exhaustion anywhere (an allocation that fails, on any thread) ending the program
/// with one line and exit status 1 rather than an uncaught exception and an abort. What was saved before
/// stays whole: every save is a whole file renamed into place.
int runMainGuarded(int argc, const char* const* argv, const ApplicationFactory& makeApplication,
                   const HarnessExtension& extension = {});

/// Called in every tick once its input is taken, before the game steps (tests that need a fault at a
/// chosen tick).
void setTickHook(std::function<void(int64_t)> hook);

/// The tick the running program has reached (0 before the first and outside runMain), for a host that
/// asks for a dump between ticks (a browser page).
int64_t currentTick();
/// Hands an input event to the running program with the next tick's input (a browser's back button).
void queueInputEvent(eng::InputEvent event);

// The start-up checks, exposed for tests. Each returns "" or the message for exit status 1.

/// The per-user data folder, where the saves go unless --save-dir says otherwise (the XDG rules: see
/// UserFolders.h).
std::string dataFolder(std::string& resolved);
/// The resource folder: `given`, or "res" beside the program. Must be an existing folder holding at
/// least one of the game's files.
std::string resolveResDir(const std::string& given, const char* argv0, std::string& resolved);
/// The save folder: `given`, or the per-user data folder. Created with its parents; then `lock` takes it
/// (another game holding it is an error) and it must prove writable.
std::string resolveSaveDir(const std::string& given, std::string& resolved, eng::SaveFolderLock& lock);

/// The wall clock the game reads at tick `tick` (from 1) of a run started with --clock `start`.
inline int64_t clockAtTick(int64_t start, int64_t tick) {
    return start + (tick - 1) / 40;
}

} // namespace app
