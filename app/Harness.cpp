#include "Harness.h"

#include "Autoplay.h"
#include "CrashLog.h"
#include "Dumps.h"
#include "FileText.h"
#include "InputScript.h"
#include "OutputGuard.h"
#include "Profile.h"
#include "Recording.h"
#include "RunReport.h"
#include "SaveNotice.h"
#include "ScriptPlayer.h"
#include "Submission.h"
#include "TemporaryFolders.h"
#include "UserFolders.h"
#include "WindowSettings.h"

#include "assets/ArtSet.h"
#include "assets/FileUtils.h"
#include "assets/ImagePreloader.h"
#include "assets/audio/AudioEngine.h"
#include "assets/storage/KeyValueStore.h"
#include "assets/storage/SaveFolderLock.h"
#include "base/Clock.h"
#include "base/DescriptorShortage.h"
#include "base/Log.h"
#include "director/Application.h"
#include "director/Director.h"
#include "director/View.h"
#include "platform/audio/WavWriter.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/sdl/SdlPlatform.h"
#include "shell/Controls.h"
#include "shell/GameApplication.h"
#include "shell/GameNames.h"

#include <SDL.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <string_view>
#include <system_error>
#include <thread>

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr auto kTickInterval = std::chrono::microseconds(25000);
// A window that falls this far behind (a stall, a debugger) skips the backlog instead of racing.
constexpr int kMaxBacklogTicks = 8;
// The window tests set SQUADRUN_UNPACED=1: a window then steps its ticks as fast as it draws them and
// presents without waiting on the display's refresh. Each tick is still 0.025 s of game time, so a
// scripted window run plays the same ticks in a fraction of the time.
bool unpacedForTests() {
    const char* value = std::getenv("SQUADRUN_UNPACED");
    return value && std::string_view(value) == "1";
}

// Ticks a run report allows before its battle starts, beyond the battle frames --frames gives.
constexpr int64_t kRunReportLeadIn = 2000;
// Files every resource folder of the game holds; --res must name a folder with at least one of them.
constexpr const char* kGameFiles[] = {"font/font.ttf", "font/Impact.ttf", "sound/bg1.mp3",
                                      "upgradeui/btn_1.png"};

#ifdef __EMSCRIPTEN__
// The folder of the program's .js file under node ("" in a browser, where nothing lies beside it).
// clang-format off
EM_JS(char*, squadrunScriptDirectory, (), {
    return allocateUTF8(typeof scriptDirectory === "string" ? scriptDirectory : "");
});
// Calls the page's Module[name]() when the page defines it (the first frame, the end of the game).
EM_JS(void, callPageHook, (const char* name), {
    var hook = Module[UTF8ToString(name)];
    if (typeof hook === "function") hook();
});
// clang-format on
#endif

std::string programDir(const char* argv0) {
#ifdef __EMSCRIPTEN__
    if (char* dir = squadrunScriptDirectory()) {
        std::string folder = dir;
        std::free(dir);
        if (!folder.empty()) return fs::path(folder).lexically_normal().string();
    }
#endif
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) exe = fs::absolute(argv0 ? argv0 : "", ec);
    return exe.parent_path().string();
}

// The screen a tick ran, for the frame log.
std::string screenName() {
    std::string name = runningScreenName();
    return name.empty() ? "none" : name;
}

// The tools that join a run beside the script: all optional.
struct RunTools {
    std::vector<RunTool*> lab; // the extension's, in the order their input joins the tick
    Autoplay* autoplay = nullptr;
    Recorder* recorder = nullptr; // always there: it also feeds the crash log
    CrashLog* crashLog = nullptr;
    RunReport* claim = nullptr; // the first battle's report for a board, which does not stop the run
};

// --run-report: follows the first battle, stops the run when it is over and writes how it went.
class RunReportTool final : public RunTool {
public:
    RunReportTool(std::string file, std::optional<int64_t> frameLimit) : path(std::move(file)) {
        report.frameLimit = frameLimit;
    }
    bool afterTick(int64_t tick) override {
        report.afterTick(tick);
        return true;
    }
    bool done() const override { return report.done(); }
    int finish(int64_t ticksRun) override {
        std::string error;
        if (writeJsonFile(path, report.json(ticksRun), error)) return 0;
        std::cerr << "squadrun: " << error << "\n";
        return 1;
    }

private:
    std::string path;
    RunReport report;
};

std::function<void(int64_t)>& tickHook() {
    static std::function<void(int64_t)> hook;
    return hook;
}

class Run {
public:
    Run(const Options& opts, ScriptPlayer scriptPlayer, eng::Platform& p, RunTools t,
        std::unique_ptr<std::ofstream> log)
        : options(opts), player(std::move(scriptPlayer)), platform(p), tools(std::move(t)),
          frameLog(std::move(log)) {}

    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    ~Run() {
        if (active == this) active = nullptr;
    }

    int loop() {
        active = this;
#ifdef __EMSCRIPTEN__
        // A page cannot block: the browser calls a frame function on each display refresh. main() never
        // returns, but its stack frame does not survive either (the runtime reuses the stack), so this
        // Run lives on the heap and holds nothing of runMain's frame but heap objects.
        if (platform.realTime()) {
            emscripten_set_main_loop_arg([](void* run) { static_cast<Run*>(run)->browserFrame(); }, this, 0,
                                         true);
            return 0; // not reached
        }
#endif
        auto next = std::chrono::steady_clock::now();
        const bool paced = platform.realTime() && !unpacedForTests();
        while (!finished()) {
            if (paced) {
                auto now = std::chrono::steady_clock::now();
                if (now < next) std::this_thread::sleep_for(next - now);
                now = std::chrono::steady_clock::now();
                if (now - next > kTickInterval * kMaxBacklogTicks) next = now;
                next += kTickInterval;
            }
            step();
        }
        return complete();
    }

    /// The run the program is in, for hosts that ask for dumps or queue input between ticks.
    static Run* active;
    int64_t ticksRun() const {
        return tick;
    }
    void queue(eng::InputEvent event) {
        queued.push_back(std::move(event));
    }

private:
    bool finished() const {
        return eng::Director::getInstance()->hasEnded() || (options.frames && tick >= *options.frames) ||
               toolStopped || startFailed ||
               std::any_of(tools.lab.begin(), tools.lab.end(), [](const RunTool* t) { return t->done(); });
    }

    // The end of a run, in a loop or on a page: the final outputs, the tools' files and the exit status.
    int complete() {
        writeFinal();
        if (tools.recorder) {
            std::string error;
            if (!tools.recorder->close(tick, error)) {
                std::cerr << "squadrun: " << error << "\n";
                failed = true;
            }
        }
        if (tools.autoplay) std::cout << tools.autoplay->summary() << "\n";
        int toolStatus = 0;
        for (RunTool* t : tools.lab)
            toolStatus = std::max(toolStatus, t->finish(tick));
        if (frameLog) {
            frameLog->flush();
            if (!*frameLog) {
                std::cerr << "squadrun: cannot write the frame log " << options.frameLog << "\n";
                failed = true;
            }
        }
        // A shortage after the start left a screen without its text or pictures: not a clean run either.
        if (std::string shortage = eng::descriptorShortage(); !shortage.empty() && !startFailed) {
            std::cerr << "squadrun: some of the game's files could not be opened: " << visibleText(shortage)
                      << " (raise the limit of open files, ulimit -n)\n";
            failed = true;
        }
        // Progress that never reached the disk is a failed run, whatever else went well.
        if (auto* store = eng::KeyValueStore::getInstance(); store->lastWriteFailed()) {
            std::cerr << "squadrun: the game's progress was not saved: "
                      << visibleText(store->lastWriteFailure()) << "\n";
            failed = true;
        }
        if (toolStatus > 1) return toolStatus;
        return failed || toolStatus ? 1 : 0;
    }

#ifdef __EMSCRIPTEN__
    // One display refresh of a page: the ticks that are due at 40 a second, the backlog dropped after a
    // stall (a hidden page gets no refreshes at all), as the native loop does.
    void browserFrame() {
        const double now = emscripten_get_now();
        constexpr double kTickMs = 25.0;
        if (nextTickMs == 0 || now - nextTickMs > kTickMs * kMaxBacklogTicks) nextTickMs = now;
        const bool first = tick == 0;
        while (nextTickMs <= now && !finished()) {
            step();
            nextTickMs += kTickMs;
        }
        if (first && tick > 0) callPageHook("onFirstFrame");
        if (finished()) {
            emscripten_cancel_main_loop();
            complete();
            callPageHook("onGameEnded");
        }
    }
    double nextTickMs = 0;
#endif

    void step() {
        ++tick;
        if (options.clock) eng::setWallClockOverride(clockAtTick(*options.clock, tick));
        auto* director = eng::Director::getInstance();
        events.clear();
        platform.pollEvents(events);
        events.insert(events.end(), std::make_move_iterator(queued.begin()),
                      std::make_move_iterator(queued.end()));
        queued.clear();
        // Script points are design units on the canvas, mapped as the Director maps touches back.
        const eng::View& view = *director->getView();
        player.eventsForTick(tick, view, events);
        for (RunTool* t : tools.lab)
            t->eventsForTick(tick, view, events);
        const eng::Rect canvas = view.getCanvasRect();
        const ScriptPlayer::Mapping map{view.getScale(), canvas.origin.x, canvas.getMaxY()};
        if (tools.autoplay) tools.autoplay->eventsForTick(tick, map, events);
        if (tools.recorder) {
            const std::string& lines = tools.recorder->record(tick, events, map);
            if (tools.crashLog) tools.crashLog->append(tick, lines);
        }
        if (tickHook()) tickHook()(tick);
        // The Director handles every kind in order: touches and keys, background and foreground
        // (through the application), resizes, and the window's close (which ends the main loop).
        director->tick(events);
        // The first tick built the menu and drew its text: a font or a picture that could not be opened
        // for want of file descriptors would leave the whole game blind.
        if (tick == 1) {
            if (std::string shortage = eng::descriptorShortage(); !shortage.empty()) {
                std::cerr << "squadrun: cannot open the game's files: " << visibleText(shortage)
                          << " (raise the limit of open files, ulimit -n)\n";
                startFailed = failed = true;
            }
        }
        saveNotice.afterTick();
        if (frameLog) {
            const eng::FrameStats& f = director->getLastFrameStats();
            *frameLog << tick << ',' << screenName() << ',' << f.updateMicros << ',' << f.drawListMicros
                      << ',' << f.renderMicros << ',' << f.drawCalls << ',' << f.quads << '\n';
        }
        for (RunTool* t : tools.lab)
            if (!t->afterTick(tick)) toolStopped = true;
        if (tools.claim) tools.claim->afterTick(tick);

        outputs.clear();
        player.outputsForTick(tick, outputs);
        for (const auto& request : outputs)
            write(request.kind, request.path);
    }

    void writeFinal() {
        if (!options.dumpScene.empty()) write(OutputRequest::Kind::Scene, options.dumpScene);
        if (!options.dumpState.empty()) write(OutputRequest::Kind::State, options.dumpState);
        if (!options.screenshot.empty()) write(OutputRequest::Kind::Screenshot, options.screenshot);
    }

    void write(OutputRequest::Kind kind, const std::string& path) {
        std::string error;
        bool ok = true;
        switch (kind) {
        case OutputRequest::Kind::Scene:
            ok = writeJsonFile(path, sceneDump(tick), error);
            break;
        case OutputRequest::Kind::State:
            ok = writeJsonFile(path, stateDump(tick), error);
            break;
        case OutputRequest::Kind::Screenshot:
            ok = platform.screenshot(path);
            if (!ok) error = "cannot write the screenshot " + path;
            break;
        }
        if (!ok) {
            std::cerr << "squadrun: " << error << "\n";
            failed = true;
        }
    }

    // A copy: on a page the run outlives runMain's stack frame (see loop()).
    const Options options;
    ScriptPlayer player;
    eng::Platform& platform;
    RunTools tools;
    std::unique_ptr<std::ofstream> frameLog; // null without --frame-log
    bool toolStopped = false;
    bool startFailed = false; // the game could not open its files
    SaveNotice saveNotice;
    int64_t tick = 0; // ticks run, counting every tick whether or not the main loop ran
    bool failed = false;
    std::vector<eng::InputEvent> events;
    std::vector<eng::InputEvent> queued; // from the host, delivered with the next tick's input
    std::vector<OutputRequest> outputs;
};

Run* Run::active = nullptr;

} // namespace

void setTickHook(std::function<void(int64_t)> hook) {
    tickHook() = std::move(hook);
}

int64_t currentTick() {
    return Run::active ? Run::active->ticksRun() : 0;
}

void queueInputEvent(eng::InputEvent event) {
    if (Run::active) Run::active->queue(std::move(event));
}

std::string resolveResDir(const std::string& given, const char* argv0, std::string& resolved) {
    if (given.empty()) {
        // Beside the program in a build tree; under share/ of the prefix it is installed in (wherever
        // that prefix has been moved to).
        const fs::path dir = programDir(argv0);
        resolved = (dir / "res").string();
        std::error_code missing;
        const fs::path installed = dir.parent_path() / "share" / "squadrun" / "res";
        if (!fs::is_directory(resolved, missing) && fs::is_directory(installed, missing))
            resolved = installed.string();
    } else {
        resolved = given;
    }
    std::error_code ec;
    if (!fs::is_directory(resolved, ec))
        return "the resource folder " + visibleText(resolved) + " does not exist";
    // A folder without any of the game's files is a wrong --res, not a damaged install: starting would
    // only play blind and mute.
    bool any = false;
    for (const char* file : kGameFiles)
        any = any || fs::is_regular_file(fs::path(resolved) / file, ec);
    if (!any) {
        std::string names;
        for (const char* file : kGameFiles)
            names += std::string(names.empty() ? "" : ", ") + file;
        return "the resource folder " + visibleText(resolved) + " holds none of the game's files (" + names +
               ")";
    }
    // Asset lookups hand resolved paths back to the file layer, which would join a relative folder to
    // itself a second time; an absolute folder resolves the same from anywhere.
    if (fs::path absolute = fs::absolute(resolved, ec); !ec) resolved = absolute.lexically_normal().string();
    return {};
}

namespace {

// Writability is proven by writing: permission bits do not tell the whole story (read-only mounts,
// ACLs, root). The probe is a new file under a fresh name, made through the folder's descriptor with
// O_EXCL | O_NOFOLLOW, so whatever already has a name there, a planted link included, is left alone.
std::string probeWritable(const std::string& dir) {
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return "the save folder " + dir + " cannot be opened: " + std::strerror(errno);
    std::string name;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        name = ".squadrun-write-test-" + std::to_string(::getpid()) + "-" +
               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
        fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    int err = fd < 0 ? errno : 0;
    if (fd >= 0) {
        bool ok = true;
        for (ssize_t n = 0; ok && n < 2;) {
            ssize_t w = ::write(fd, &"ok"[n], static_cast<size_t>(2 - n));
            if (w > 0)
                n += w;
            else if (w < 0 && errno != EINTR)
                ok = false;
        }
        if (!ok) err = errno;
        if (::close(fd) != 0 && ok) err = errno;
        ::unlinkat(dirFd, name.c_str(), 0);
    }
    ::close(dirFd);
    if (err) return "the save folder " + dir + " is not writable: " + std::strerror(err);
    return {};
}

} // namespace

std::string dataFolder(std::string& resolved) {
    return userFolder(UserFolder::Data, resolved);
}

std::string resolveSaveDir(const std::string& given, std::string& resolved, eng::SaveFolderLock& lock) {
    if (given.empty()) {
        if (auto error = dataFolder(resolved); !error.empty()) return error;
    } else {
        resolved = given;
    }
    std::error_code ec;
    fs::create_directories(resolved, ec);
    if (ec) return "cannot create the save folder " + resolved + ": " + ec.message();
    if (!fs::is_directory(resolved, ec)) return "the save folder " + resolved + " is not a folder";
    // The lock comes first: a second game on the folder stops here, having read and written nothing.
    std::string error;
    if (lock.acquire(resolved, kSaveLockFileName, error) != eng::SaveFolderLock::Result::Locked) return error;
    return probeWritable(resolved);
}

namespace {

// Writes `save` as the save file of `dir`, which holds none: under a fresh name first, then linked to the
// save's name, which fails rather than replace a save that appeared meanwhile. A kill midway leaves no
// half-written save, only a temporary file the next start deletes. "" or the message for exit 1.
std::string writeNewSave(const std::string& dir, const std::string& save) {
    const std::string file = (fs::path(dir) / kSaveFileName).string();
    const std::string temp = file + ".tmp-" + std::to_string(::getpid()) + "-profile";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return "cannot write the save " + file + ": " + std::strerror(errno);
    int err = 0;
    for (size_t done = 0; !err && done < save.size();) {
        const ssize_t n = ::write(fd, save.data() + done, save.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n == 0)
            err = ENOSPC;
        else if (errno != EINTR)
            err = errno;
    }
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::link(temp.c_str(), file.c_str()) != 0) err = errno;
    ::unlink(temp.c_str());
    if (err == EEXIST)
        return "--save-from: " + file + " already holds a save, which a profile never replaces";
    if (err) return "cannot write the save " + file + ": " + std::strerror(err);
    if (const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

// The save file's bytes as the game is about to read them, for a recording; none when there is no
// regular file of a sane size (the game then starts from the defaults, and so does the replay).
std::optional<std::string> startingSave(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::string> bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= (int64_t{64} << 20)) {
        std::string text(static_cast<size_t>(st.st_size), '\0');
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
            if (n > 0)
                done += static_cast<size_t>(n);
            else if (n == 0 || errno != EINTR)
                break;
        }
        text.resize(done);
        bytes = std::move(text);
    }
    ::close(fd);
    return bytes;
}

// What a step of the start-up says: go on, or leave runMain with this exit status (its message written).
using Exit = std::optional<int>;

// The save a run starts from when the command line gives it: a recording's, or a profile's levels.
struct StartingSave {
    bool ownFolder = false;           // --replay, or --save-from without --save-dir: a temporary folder
    std::optional<std::string> bytes; // the save to put there (or into --save-dir for --save-from)
};

// --replay: the recording's header sets the device, the clock and the ticks, and its save (or none) is
// for a save folder of the run's own. Reads and checks only: nothing is written yet.
Exit readReplay(Options& options, StartingSave& start) {
    if (options.replay.empty()) return std::nullopt;
    std::string text, error;
    if (!readFileText(options.replay, kMaxScriptBytes, text, error)) {
        std::cerr << "squadrun: --replay: cannot read " << visibleText(options.replay) << ": " << error
                  << "\n";
        return 2;
    }
    auto header = parseRecordingHeader(text, options.replay);
    if (!header.header) {
        std::cerr << "squadrun: --replay: " << header.error << "\n";
        return 2;
    }
    for (const std::string& notice : header.notices)
        std::cerr << "squadrun: --replay: " << notice << "\n";
    options.inputFile = options.replay;
    options.deviceWidth = header.header->deviceWidth;
    options.deviceHeight = header.header->deviceHeight;
    options.deviceGiven = true;
    options.clock = header.header->clock;
    options.startInBattle = header.header->startsInBattle;
    if (!options.frames) options.frames = header.header->endTick.value_or(header.header->lastCommandTick);
    // A recording made without a save replays in a folder without one.
    start.ownFolder = true;
    if (header.header->hasSave) start.bytes = header.header->save;
    return std::nullopt;
}

// --save-from: the profile's levels as the save, in a save folder of the run's own, or in --save-dir when
// that folder holds no save yet. Reads and checks only: nothing is written yet.
Exit readSaveFrom(const Options& options, StartingSave& start) {
    if (options.saveFrom.empty()) return std::nullopt;
    auto profile = loadProfile(options.saveFrom);
    if (!profile.profile) {
        std::cerr << "squadrun: --save-from: " << profile.error << "\n";
        return 2;
    }
    start.bytes = profile.profile->saveXml();
    start.ownFolder = options.saveDir.empty();
    return std::nullopt;
}

// --daily: the day's midnight as the clock, a fresh save with every upgrade at level 1 in a save folder of
// the run's own, and the battle as the first screen: every player of the day meets the same waves.
void readDaily(Options& options, StartingSave& start) {
    if (!options.daily) return;
    const int64_t now = options.clock.value_or(static_cast<int64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count()));
    options.clock = now - now % 86400;
    options.startInBattle = true;
    start.ownFolder = true;
    start.bytes = Profile{}.saveXml();
}

// --submit: the outbox's waiting runs go first; the run records itself into the outbox unless --record
// names a file.
Exit prepareSubmission(Options& options, std::string& outbox) {
    if (options.submitTo.empty()) return std::nullopt;
    std::string error;
    outbox = outboxFolder(error);
    if (outbox.empty()) {
        std::cerr << "squadrun: --submit: " << error << "\n";
        return 1;
    }
    sendOutbox(outbox);
    if (options.record.empty()) options.record = outboxRecordingPath(outbox);
    return std::nullopt;
}

// After a submitting run: a first battle that ended with the captain's fall goes into the outbox, and the
// outbox is sent.
void finishSubmission(const Options& options, const std::string& outbox, const RunReport& claim,
                      int64_t ticks, bool recordedIntoOutbox) {
    const nlohmann::json report = claim.json(ticks);
    const std::string ended = report.value("ended", "");
    if (ended != "fell") {
        std::cerr << "squadrun: the run was not sent: its first battle did not end (" << ended << ")\n";
        if (recordedIntoOutbox) fs::remove(options.record);
        return;
    }
    std::string error;
    if (!fileSubmission(outbox, options.record, options.submitTo, options.playerName,
                        options.startInBattle ? "daily" : "all", report, error)) {
        std::cerr << "squadrun: --submit: " << error << "\n";
        return;
    }
    sendOutbox(outbox);
}

// The clock and the tick count the tools need. A recording, and the crash file every run keeps ready,
// need a clock they can name: without --clock, the real one at the start, advancing with the ticks. With
// --run-report, --frames counts the battle's own frames (returned); the ticks before it (the menu, the
// screen change) come on top.
std::optional<int64_t> settleClockAndFrames(Options& options) {
    if (!options.clock)
        options.clock = static_cast<int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                                 std::chrono::system_clock::now().time_since_epoch())
                                                 .count());
    std::optional<int64_t> runReportFrames;
    if (!options.runReport.empty() && options.frames) {
        runReportFrames = options.frames;
        options.frames = *options.frames + kRunReportLeadIn;
    }
    return runReportFrames;
}

// The script, and the files its lines ask for (for the output guard).
Exit loadInputScript(const Options& options, ScriptPlayer& player, std::vector<PlannedOutput>& outputs) {
    if (options.inputFile.empty()) return std::nullopt;
    std::string text, error;
    if (!readFileText(options.inputFile, kMaxScriptBytes, text, error)) {
        std::cerr << "squadrun: --input: cannot read " << visibleText(options.inputFile) << ": " << error
                  << "\n";
        return 2;
    }
    auto script = parseInputScript(text, options.inputFile);
    if (!script.script) {
        std::cerr << "squadrun: " << script.error << "\n";
        return 2;
    }
    using Kind = ScriptCommand::Kind;
    for (const ScriptCommand& c : script.script->commands)
        if (c.kind == Kind::DumpScene || c.kind == Kind::DumpState || c.kind == Kind::Screenshot)
            outputs.push_back({visibleText(options.inputFile) + ":" + std::to_string(c.line) + ": " +
                                   (c.kind == Kind::DumpScene   ? "dump-scene"
                                    : c.kind == Kind::DumpState ? "dump-state"
                                                                : "screenshot"),
                               c.file});
    player = ScriptPlayer(std::move(*script.script));
    return std::nullopt;
}

// No output may land on the save folder's own files: the run's folder, and the player's per-user one
// whatever folder the run uses (a tester's replay must not cost the player the save). Exit 2 before
// anything is written.
Exit guardOutputs(const Options& options, std::vector<PlannedOutput> outputs, const std::string& saveDir) {
    const std::pair<const char*, const std::string*> flags[] = {
        {"--dump-scene", &options.dumpScene},  {"--dump-state", &options.dumpState},
        {"--screenshot", &options.screenshot}, {"--frame-log", &options.frameLog},
        {"--audio-out", &options.audioOut},    {"--record", &options.record},
        {"--run-report", &options.runReport}};
    for (auto [flag, path] : flags)
        if (!path->empty()) outputs.push_back({flag, *path});
    if (outputs.empty()) return std::nullopt;
    std::vector<GuardedFolder> guarded;
    if (!saveDir.empty()) guarded.push_back(saveFolderFiles(saveDir));
    if (std::string player; userFolder(UserFolder::Data, player).empty() && player != saveDir)
        guarded.push_back(saveFolderFiles(player));
    if (const std::string state = stateFolder(); !state.empty())
        guarded.push_back(GuardedFolder{state, {{kWindowSettingsFile, "the window's settings"}}});
    if (auto refused = refuseGuardedOutputs(outputs, guarded); !refused.empty()) {
        std::cerr << "squadrun: " << refused << "\n";
        return 2;
    }
    return std::nullopt;
}

// The save folder, locked: a temporary one holding the starting save, or the one given (or the player's),
// where --save-from's profile goes only under the lock and only when no save is there yet.
Exit prepareSaveFolder(Options& options, const StartingSave& start, TemporaryFolder& temporary,
                       eng::SaveFolderLock& lock, std::string& saveDir) {
    if (start.ownFolder) {
        std::string error = temporary.make("squadrun-save");
        if (error.empty() && start.bytes) error = writeNewSave(temporary.folder(), *start.bytes);
        if (!error.empty()) {
            std::cerr << "squadrun: " << error << "\n";
            return 1;
        }
        options.saveDir = temporary.folder();
    }
    if (auto error = resolveSaveDir(options.saveDir, saveDir, lock); !error.empty()) {
        std::cerr << "squadrun: " << error << "\n";
        return 1;
    }
    if (!start.ownFolder && start.bytes) {
        if (auto error = writeNewSave(saveDir, *start.bytes); !error.empty()) {
            std::cerr << "squadrun: " << error << "\n";
            return 1;
        }
    }
    return std::nullopt;
}

Exit openFrameLog(const Options& options, std::unique_ptr<std::ofstream>& log) {
    if (options.frameLog.empty()) return std::nullopt;
    log = std::make_unique<std::ofstream>(options.frameLog, std::ios::binary | std::ios::trunc);
    std::ofstream& frameLog = *log;
    if (!frameLog) {
        std::cerr << "squadrun: cannot write the frame log " << options.frameLog << ": "
                  << std::strerror(errno) << "\n";
        return 1;
    }
    frameLog << "tick,screen,update_us,draw_list_us,render_us,draw_calls,quads\n";
    return std::nullopt;
}

// Whether the command line named the save folder (--save-dir), as opposed to the per-user one or a
// temporary one of the run's own (--replay, --save-from, --daily), which the options hold alike.
bool& saveDirGiven() {
    static bool given = false;
    return given;
}

// Where the window's place is kept: the state folder, unless --save-dir names a folder of the run's own
// (a test's, a second player's), which then keeps it too; a first start moves the file the save folder
// used to hold.
std::string windowSettingsFolder(const std::string& saveDir) {
    const std::string state = stateFolder();
    if (saveDirGiven() || state.empty()) return saveDir;
    static const bool moved [[maybe_unused]] = moveWindowSettings(saveDir, state);
    return state;
}

// The backend: headless runs need pixels only for a screenshot, and then SDL's offscreen driver draws
// them. nullptr (with the message written) when SDL cannot open.
std::unique_ptr<eng::Platform> openPlatform(const Options& options, const std::string& resDir,
                                            const std::string& saveDir, bool needPixels) {
    if (options.headless && !needPixels)
        return std::make_unique<eng::HeadlessPlatform>(
            eng::Size{static_cast<float>(options.deviceWidth), static_cast<float>(options.deviceHeight)});
    eng::SdlOptions sdl;
    sdl.headless = options.headless;
    sdl.title = kGameTitle;
    sdl.windowClass = SQUADRUN_APP_ID;
    sdl.width = options.deviceWidth;
    sdl.height = options.deviceHeight;
    sdl.mute = options.mute || options.headless;
    if (!options.headless) {
        // Without --device the window fits the screen, or comes back where the player left it.
        sdl.fitToDisplay = !options.deviceGiven;
        if (!options.deviceGiven) sdl.remembered = loadWindowSettings(windowSettingsFolder(saveDir));
        sdl.iconPath = (fs::path(resDir) / "icons" / "hicolor" / "64x64" / "apps" / "squadrun.png").string();
        // The game's controls with the player's settings file over them; a bad line is told and left out.
        std::vector<std::string> problems;
        sdl.controls = controls::load(saveDir, &eng::SdlInput::knowsControl, problems);
        for (const std::string& problem : problems)
            std::cerr << "squadrun: " << problem << "\n";
    }
    // A window without --renderer takes our OpenGL ES 3 renderer unless its OpenGL draws on the CPU.
    sdl.renderer = options.renderer.value_or(options.headless ? Renderer::Software : Renderer::Auto);
    // An unpaced test run draws as fast as it can: no waiting on the display's refresh either.
    sdl.vsync = !unpacedForTests();
    // A window's pictures live in the renderer once uploaded; a headless run keeps its CPU copies.
    sdl.releasePixels = !options.headless;
    std::unique_ptr<eng::Platform> platform = eng::SdlPlatform::create(sdl);
    if (!platform)
        std::cerr << "squadrun: cannot open " << (options.headless ? "the offscreen renderer" : "a window")
                  << ": " << SDL_GetError() << "\n";
    return platform;
}

// The engine's process-wide parts pointed at this run: the resources, the save, the sound device (with
// the --audio-out capture in place before the game can ask for a sound, so the file holds the whole run)
// and the Director's view and backend.
Exit connectEngine(const Options& options, const std::string& resDir, const std::string& saveDir,
                   eng::Platform& platform, eng::WavWriter& wav) {
    auto* files = eng::FileUtils::getInstance();
    files->setDefaultRoot(resDir);
    files->setSearchPathAlias("res", resDir);
    eng::KeyValueStore::getInstance()->setFileName(kSaveFileName);
    eng::KeyValueStore::getInstance()->setDirectory(saveDir);
    eng::KeyValueStore::getInstance()->removeLeftoverTemporaries(); // the folder is ours alone now
    if (!options.audioOut.empty()) {
        std::string error;
        if (!wav.open(options.audioOut, error)) {
            std::cerr << "squadrun: --audio-out: " << error << "\n";
            return 1;
        }
        platform.audio().setCapture(
            [&wav](const int16_t* frames, size_t count) { wav.write(frames, count); });
    }
    auto* audio = eng::AudioEngine::getInstance();
    audio->setDevice(&platform.audio());
    audio->setMuted(options.mute);

    auto* director = eng::Director::getInstance();
    director->setView(eng::View::createWithRect(
        kGameTitle,
        eng::Rect{0, 0, static_cast<float>(options.deviceWidth), static_cast<float>(options.deviceHeight)},
        1.0f));
    director->setPlatform(&platform);
    // The pictures drawn for the canvas's density, chosen once: every screen is built from them.
    eng::useArtSetFor(director->getView()->getScale());
    return std::nullopt;
}

// The game's launch at the clock of tick 1. Worker: the worker is ready before the first screen is built, so
// the pictures the game asks to have ahead go first, the sounds after them. Launch: every picture and sound
// the menu did not decode while it was built, before the first tick.
void launchGame(const Options& options, eng::Application& application) {
    if (options.clock) eng::setWallClockOverride(*options.clock);
    GameApplication::startInBattle = options.startInBattle;
    const Preload preload = options.preload.value_or(options.headless ? Preload::Off : Preload::Worker);
    auto* preloader = eng::ImagePreloader::getInstance();
    if (preload == Preload::Worker) preloader->start({}, eng::ImagePreloader::Mode::Worker);
    application.applicationDidFinishLaunching();
    if (preload == Preload::Worker) preloader->addSounds(eng::ImagePreloader::everySound());
    if (preload == Preload::Launch)
        preloader->start(eng::ImagePreloader::everyPicture(), eng::ImagePreloader::Mode::Launch,
                         eng::ImagePreloader::everySound());
}

// The tools a run was asked for. On a page the run outlives runMain's stack frame (see Run::loop), so
// they live on the heap; they are let go of in reverse order of the members, the extension's last.
struct OwnedTools {
    std::vector<std::unique_ptr<RunTool>> lab;
    std::unique_ptr<Autoplay> autoplay;
    std::unique_ptr<RunReport> claim;
    std::unique_ptr<Recorder> recorder;
    std::unique_ptr<CrashLog> crashLog;

    RunTools view() const {
        RunTools view{{}, autoplay.get(), recorder.get(), crashLog.get(), claim.get()};
        for (const auto& t : lab)
            view.lab.push_back(t.get());
        return view;
    }
};

// Starts the extension's tools, the bot, the board's report, the recording and the crash log (whose
// headers need the starting save and the window's size).
Exit startTools(const Options& options, const HarnessExtension& extension,
                std::optional<int64_t> runReportFrames, const std::optional<std::string>& startingSaveBytes,
                const std::string& commandLine, OwnedTools& tools) {
    if (extension.tools) tools.lab = extension.tools(options);
    if (!options.runReport.empty())
        tools.lab.push_back(std::make_unique<RunReportTool>(options.runReport, runReportFrames));
    for (const auto& t : tools.lab)
        t->start();
    if (options.autoplay) tools.autoplay = std::make_unique<Autoplay>();
    if (!options.submitTo.empty()) tools.claim = std::make_unique<RunReport>();
    const eng::Size frame = eng::Director::getInstance()->getView()->getFrameSize();
    tools.recorder = std::make_unique<Recorder>();
    tools.crashLog = std::make_unique<CrashLog>();
    tools.crashLog->setHeader(
        recordingHeader({"crash file of squadrun " SQUADRUN_VERSION, "command: " + commandLine},
                        static_cast<int>(frame.width), static_cast<int>(frame.height), *options.clock,
                        startingSaveBytes, options.startInBattle));
    tools.crashLog->setCrashFolder(stateFolder(), *options.clock);
    if (!options.record.empty()) {
        std::string error;
        if (!tools.recorder->open(options.record, static_cast<int>(frame.width),
                                  static_cast<int>(frame.height), *options.clock, startingSaveBytes, error,
                                  options.startInBattle)) {
            std::cerr << "squadrun: --record: " << error << "\n";
            return 1;
        }
    }
    return std::nullopt;
}

// After the run: the window's place for next time (losing it costs nothing but a centred window), then the
// engine let go of in order: nodes hold textures and the audio engine a device, so both go before the
// platform. A --audio-out file that cannot be finished turns a clean exit into 1.
int shutDown(int status, const Options& options, const std::string& saveDir, eng::Platform& platform,
             eng::WavWriter& wav) {
    if (auto* sdl = dynamic_cast<eng::SdlPlatform*>(&platform); sdl && !options.headless) {
        const std::string folder = windowSettingsFolder(saveDir);
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (auto geometry = sdl->windowGeometry(); geometry && !saveWindowSettings(folder, *geometry))
            std::cerr << "squadrun: cannot remember the window's place in " << folder << "\n";
    }
    eng::ImagePreloader::getInstance()->stop();
    auto* director = eng::Director::getInstance();
    director->reset();
    eng::AudioEngine::getInstance()->setDevice(nullptr);
    if (wav.isOpen()) {
        platform.audio().setCapture(nullptr);
        std::string error;
        if (!wav.close(error)) {
            std::cerr << "squadrun: --audio-out: " << error << "\n";
            if (status == 0) status = 1;
        } else if (!error.empty()) {
            std::cerr << "squadrun: --audio-out: " << error << "\n";
        }
    }
    director->setPlatform(nullptr);
    eng::setWallClockOverride(std::nullopt);
    return status;
}

} // namespace

int runMain(int argc, const char* const* argv, const ApplicationFactory& makeApplication,
            const HarnessExtension& extension) {
    // On the heap: the monkey keeps a reference to the options, and on a page the run outlives this frame.
    auto parsedResult = std::make_unique<CommandLineResult>(parseCommandLine(argc, argv, extension.flags));
    CommandLineResult& parsed = *parsedResult;
    if (parsed.exitCode) {
        std::cout << parsed.output;
        std::cerr << parsed.error;
        return *parsed.exitCode;
    }
    Options& options = parsed.options;
    const char* argv0 = argc > 0 ? argv[0] : nullptr;
    const char* verbose = std::getenv("SQUADRUN_VERBOSE");
    eng::setVerbose(options.verbose || (verbose && *verbose && std::string(verbose) != "0"));
    // What killed games and helpers left in the temporary folder goes first.
    sweepStaleTemporaryFolders();
    if (extension.instead)
        if (Exit e = extension.instead(options, argv0)) return *e;
    saveDirGiven() = !options.saveDir.empty();

    // Everything the run reads comes first, and every check that can refuse it: a usage error leaves
    // nothing written anywhere.
    StartingSave start;
    if (Exit e = readReplay(options, start)) return *e;
    if (Exit e = readSaveFrom(options, start)) return *e;
    readDaily(options, start);
    const bool recordIntoOutbox = options.record.empty();
    const std::optional<int64_t> runReportFrames = settleClockAndFrames(options);
    ScriptPlayer player;
    std::vector<PlannedOutput> scriptOutputs;
    if (Exit e = loadInputScript(options, player, scriptOutputs)) return *e;
    std::string plannedSaveDir = options.saveDir;
    if (plannedSaveDir.empty() && !start.ownFolder) {
        if (auto error = userFolder(UserFolder::Data, plannedSaveDir); !error.empty()) {
            std::cerr << "squadrun: " << error << "\n";
            return 1;
        }
    }
    if (Exit e = guardOutputs(options, std::move(scriptOutputs), plannedSaveDir)) return *e;
    // --submit sends what waits in the outbox, and records this run there unless --record names a file.
    std::string outbox;
    if (Exit e = prepareSubmission(options, outbox)) return *e;

    std::string resDir, saveDir;
    if (auto error = resolveResDir(options.resDir, argv0, resDir); !error.empty()) {
        std::cerr << "squadrun: " << error << "\n";
        return 1;
    }
    TemporaryFolder temporarySave;      // the replay's or the profile's save folder, removed at exit
    eng::SaveFolderLock saveFolderLock; // held until the program returns
    if (Exit e = prepareSaveFolder(options, start, temporarySave, saveFolderLock, saveDir)) return *e;
    std::unique_ptr<std::ofstream> frameLog;
    if (Exit e = openFrameLog(options, frameLog)) return *e;

    std::unique_ptr<eng::Application> application = makeApplication();
    application->initSurfaceAttributes();
    std::unique_ptr<eng::Platform> platform =
        openPlatform(options, resDir, saveDir, !options.screenshot.empty() || player.wantsScreenshot());
    if (!platform) return 1;
    // On the heap: the sound capture writes to it from ticks that, on a page, run after this frame is gone.
    auto wav = std::make_unique<eng::WavWriter>();
    if (Exit e = connectEngine(options, resDir, saveDir, *platform, *wav)) return *e;

    // The save as the game is about to read it, for the recording's header.
    const std::optional<std::string> recordedStartingSave =
        startingSave(eng::KeyValueStore::getInstance()->filePath());
    launchGame(options, *application);
    OwnedTools tools;
    if (Exit e = startTools(options, extension, runReportFrames, recordedStartingSave,
                            commandLineText(argc, argv), tools))
        return *e;
    // From here a crash leaves a crash file; the handlers of before come back when the run is over.
    tools.crashLog->install();
    struct Uninstall {
        CrashLog& log;
        ~Uninstall() { log.uninstall(); }
    } uninstall{*tools.crashLog};
    auto run =
        std::make_unique<Run>(options, std::move(player), *platform, tools.view(), std::move(frameLog));
    const int status = run->loop();
    if (tools.claim && status == 0)
        finishSubmission(options, outbox, *tools.claim, run->ticksRun(), recordIntoOutbox);
    const int exitStatus = shutDown(status, options, saveDir, *platform, *wav);
    application.reset();
    return exitStatus;
}

namespace {

[[noreturn]] void outOfMemory() {
    static constexpr char kMessage[] =
        "squadrun: out of memory: the program cannot go on (the last save stays "
        "as it was written)\n";
    // Only calls that allocate nothing: the heap is what ran out.
    [[maybe_unused]] const ssize_t written = ::write(2, kMessage, sizeof kMessage - 1);
    std::_Exit(1);
}

// An exception that leaves a thread (a worker's std::bad_alloc) or meets a noexcept ends here.
[[noreturn]] void onTerminate() {
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::bad_alloc&) {
            outOfMemory();
        } catch (...) {
        }
    }
    std::abort();
}

} // namespace

int runMainGuarded(int argc, const char* const* argv, const ApplicationFactory& makeApplication,
                   const HarnessExtension& extension) {
    std::set_terminate(onTerminate);
    try {
        return runMain(argc, argv, makeApplication, extension);
    } catch (const std::bad_alloc&) {
        outOfMemory();
    }
}

} // namespace app
