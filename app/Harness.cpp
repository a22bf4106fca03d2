#include "Harness.h"

#include "Dumps.h"
#include "FileText.h"
#include "InputScript.h"
#include "Monkey.h"
#include "ScriptPlayer.h"
#include "WindowSettings.h"

#include "assets/ArtSet.h"
#include "assets/FileUtils.h"
#include "assets/ImagePreloader.h"
#include "assets/audio/AudioEngine.h"
#include "assets/storage/KeyValueStore.h"
#include "assets/storage/SaveFolderLock.h"
#include "base/Clock.h"
#include "director/Application.h"
#include "director/Director.h"
#include "director/View.h"
#include "platform/audio/WavWriter.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/sdl/SdlPlatform.h"

#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>
#include <thread>

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr auto kTickInterval = std::chrono::microseconds(25000);
// A window that falls this far behind (a stall, a debugger) skips the backlog instead of racing.
constexpr int kMaxBacklogTicks = 8;

std::string programDir(const char* argv0) {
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

class Run {
public:
    Run(const Options& opts, ScriptPlayer scriptPlayer, eng::Platform& p, Monkey* m, std::ofstream* log)
        : options(opts), player(std::move(scriptPlayer)), platform(p), monkey(m), frameLog(log) {}

    int loop() {
        auto* director = eng::Director::getInstance();
        auto next = std::chrono::steady_clock::now();
        while (!director->hasEnded() && (!options.frames || tick < *options.frames) && !monkeyFailed) {
            if (platform.realTime()) {
                auto now = std::chrono::steady_clock::now();
                if (now < next) std::this_thread::sleep_for(next - now);
                now = std::chrono::steady_clock::now();
                if (now - next > kTickInterval * kMaxBacklogTicks) next = now;
                next += kTickInterval;
            }
            step();
        }
        writeFinal();
        if (frameLog) {
            frameLog->flush();
            if (!*frameLog) {
                std::cerr << "squadrun: cannot write the frame log " << options.frameLog << "\n";
                failed = true;
            }
        }
        if (monkey && monkey->finish(tick) != 0) return 3;
        return failed ? 1 : 0;
    }

private:
    void step() {
        ++tick;
        if (options.clock) eng::setWallClockOverride(clockAtTick(*options.clock, tick));
        auto* director = eng::Director::getInstance();
        events.clear();
        platform.pollEvents(events);
        // Script points are design units on the canvas, mapped as the Director maps touches back.
        const eng::View& view = *director->getView();
        player.eventsForTick(tick, view, events);
        if (monkey) monkey->eventsForTick(tick, view, events);
        // The Director handles every kind in order: touches and keys, background and foreground
        // (through the application), resizes, and the window's close (which ends the main loop).
        director->tick(events);
        if (frameLog) {
            const eng::FrameStats& f = director->getLastFrameStats();
            *frameLog << tick << ',' << screenName() << ',' << f.updateMicros << ',' << f.drawListMicros
                      << ',' << f.renderMicros << ',' << f.drawCalls << ',' << f.quads << '\n';
        }
        if (monkey && !monkey->checkAfterTick(tick)) monkeyFailed = true;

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

    const Options& options;
    ScriptPlayer player;
    eng::Platform& platform;
    Monkey* monkey = nullptr;
    std::ofstream* frameLog = nullptr;
    bool monkeyFailed = false;
    int64_t tick = 0; // ticks run, counting every tick whether or not the main loop ran
    bool failed = false;
    std::vector<eng::InputEvent> events;
    std::vector<OutputRequest> outputs;
};

} // namespace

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
    if (!fs::is_directory(resolved, ec)) return "the resource folder " + resolved + " does not exist";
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
            ssize_t w = ::write(fd, "ok" + n, static_cast<size_t>(2 - n));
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

std::string resolveSaveDir(const std::string& given, std::string& resolved, eng::SaveFolderLock& lock) {
    if (given.empty()) {
        char* pref = SDL_GetPrefPath("", "squadrun");
        if (!pref) return std::string("cannot find the per-user data folder: ") + SDL_GetError();
        resolved = pref;
        SDL_free(pref);
    } else {
        resolved = given;
    }
    std::error_code ec;
    fs::create_directories(resolved, ec);
    if (ec) return "cannot create the save folder " + resolved + ": " + ec.message();
    if (!fs::is_directory(resolved, ec)) return "the save folder " + resolved + " is not a folder";
    // The lock comes first: a second game on the folder stops here, having read and written nothing.
    std::string error;
    if (lock.acquire(resolved, error) != eng::SaveFolderLock::Result::Locked) return error;
    return probeWritable(resolved);
}

int runMain(int argc, const char* const* argv, const ApplicationFactory& makeApplication) {
    CommandLineResult parsed = parseCommandLine(argc, argv);
    if (parsed.exitCode) {
        std::cout << parsed.output;
        std::cerr << parsed.error;
        return *parsed.exitCode;
    }
    const Options& options = parsed.options;

    ScriptPlayer player;
    if (!options.inputFile.empty()) {
        std::string text, error;
        if (!readFileText(options.inputFile, text, error)) {
            std::cerr << "squadrun: --input: cannot read " << options.inputFile << ": " << error << "\n";
            return 2;
        }
        auto script = parseInputScript(text, options.inputFile);
        if (!script.script) {
            std::cerr << "squadrun: " << script.error << "\n";
            return 2;
        }
        player = ScriptPlayer(std::move(*script.script));
    }

    std::string resDir, saveDir;
    eng::SaveFolderLock saveFolderLock; // held until the program returns
    if (auto error = resolveResDir(options.resDir, argc > 0 ? argv[0] : nullptr, resDir); !error.empty()) {
        std::cerr << "squadrun: " << error << "\n";
        return 1;
    }
    if (auto error = resolveSaveDir(options.saveDir, saveDir, saveFolderLock); !error.empty()) {
        std::cerr << "squadrun: " << error << "\n";
        return 1;
    }

    std::ofstream frameLog;
    if (!options.frameLog.empty()) {
        frameLog.open(options.frameLog, std::ios::binary | std::ios::trunc);
        if (!frameLog) {
            std::cerr << "squadrun: cannot write the frame log " << options.frameLog << ": "
                      << std::strerror(errno) << "\n";
            return 1;
        }
        frameLog << "tick,screen,update_us,draw_list_us,render_us,draw_calls,quads\n";
    }
    std::unique_ptr<eng::Application> application = makeApplication();
    application->initSurfaceAttributes();

    // Headless runs need pixels only for a screenshot; then SDL's offscreen driver draws them.
    const bool needPixels = !options.screenshot.empty() || player.wantsScreenshot();
    std::unique_ptr<eng::Platform> platform;
    if (options.headless && !needPixels) {
        platform = std::make_unique<eng::HeadlessPlatform>(
            eng::Size{static_cast<float>(options.deviceWidth), static_cast<float>(options.deviceHeight)});
    } else {
        eng::SdlOptions sdl;
        sdl.headless = options.headless;
        sdl.width = options.deviceWidth;
        sdl.height = options.deviceHeight;
        sdl.mute = options.mute || options.headless;
        if (!options.headless) {
            // Without --device the window fits the screen, or comes back where the player left it.
            sdl.fitToDisplay = !options.deviceGiven;
            if (!options.deviceGiven) sdl.remembered = loadWindowSettings(saveDir);
            sdl.iconPath =
                (fs::path(resDir) / "icons" / "hicolor" / "64x64" / "apps" / "squadrun.png").string();
        }
        // A window without --renderer takes the accelerated renderer unless its OpenGL draws on the CPU.
        if (options.renderer)
            sdl.renderer = *options.renderer == Renderer::Software ? eng::SdlOptions::Renderer::Software
                                                                   : eng::SdlOptions::Renderer::Accelerated;
        else
            sdl.renderer =
                options.headless ? eng::SdlOptions::Renderer::Software : eng::SdlOptions::Renderer::Auto;
        platform = eng::SdlPlatform::create(sdl);
        if (!platform) {
            std::cerr << "squadrun: cannot open "
                      << (options.headless ? "the offscreen renderer" : "a window") << ": " << SDL_GetError()
                      << "\n";
            return 1;
        }
    }

    auto* files = eng::FileUtils::getInstance();
    files->setDefaultRoot(resDir);
    files->setSearchPathAlias("res", resDir);
    eng::KeyValueStore::getInstance()->setDirectory(saveDir);
    eng::KeyValueStore::getInstance()->removeLeftoverTemporaries(); // the folder is ours alone now
    // The capture is in place before the game can ask for a sound, so the file holds the whole run.
    eng::WavWriter wav;
    if (!options.audioOut.empty()) {
        std::string error;
        if (!wav.open(options.audioOut, error)) {
            std::cerr << "squadrun: --audio-out: " << error << "\n";
            return 1;
        }
        platform->audio().setCapture(
            [&wav](const int16_t* frames, size_t count) { wav.write(frames, count); });
    }
    auto* audio = eng::AudioEngine::getInstance();
    audio->setDevice(&platform->audio());
    audio->setMuted(options.mute);

    auto* director = eng::Director::getInstance();
    director->setView(eng::View::createWithRect(
        "Squad Run",
        eng::Rect{0, 0, static_cast<float>(options.deviceWidth), static_cast<float>(options.deviceHeight)},
        1.0f));
    director->setPlatform(platform.get());
    // The pictures drawn for the canvas's density, chosen once: every screen is built from them.
    eng::useArtSetFor(director->getView()->getScale());

    // The game reads the clock of tick 1 while it launches.
    if (options.clock) eng::setWallClockOverride(*options.clock);
    application->applicationDidFinishLaunching();
    // The menu's own pictures were decoded while it was built; every other picture now, before the tick
    // that needs it.
    const Preload preload = options.preload.value_or(options.headless ? Preload::Off : Preload::Worker);
    if (preload != Preload::Off)
        eng::ImagePreloader::getInstance()->start(eng::ImagePreloader::everyPicture(),
                                                  preload == Preload::Worker
                                                      ? eng::ImagePreloader::Mode::Worker
                                                      : eng::ImagePreloader::Mode::Launch,
                                                  eng::ImagePreloader::everySound());

    std::unique_ptr<Monkey> monkey;
    if (options.monkeySeed) {
        monkey = std::make_unique<Monkey>(*options.monkeySeed, options);
        monkey->start();
    }
    int status =
        Run(options, std::move(player), *platform, monkey.get(), frameLog.is_open() ? &frameLog : nullptr)
            .loop();

    // The window's place for next time; losing it costs nothing but a centred window.
    if (auto* sdl = dynamic_cast<eng::SdlPlatform*>(platform.get()); sdl && !options.headless) {
        if (auto geometry = sdl->windowGeometry(); geometry && !saveWindowSettings(saveDir, *geometry))
            std::cerr << "squadrun: cannot remember the window's place in " << saveDir << "\n";
    }

    // Nodes hold textures and the audio engine a device: let go of both before the platform goes.
    eng::ImagePreloader::getInstance()->stop();
    director->reset();
    audio->setDevice(nullptr);
    if (wav.isOpen()) {
        platform->audio().setCapture(nullptr);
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
    application.reset();
    return status;
}

} // namespace app
