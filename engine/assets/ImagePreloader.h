#pragma once

#include "platform/Texture.h"
#include "platform/audio/Mixer.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace eng {

// Decodes pictures before the tick that needs them, so that building a screen costs no decoding.
//
// Launch: every picture is decoded at once on the calling thread and kept for the whole run (works
// everywhere). Worker: only what the screens that can come next need (ahead()), on one worker thread
// (where the platform has none, one picture a tick on the calling thread); what no screen holds and no
// screen ahead needs is released at the next screen change (TextureCache::releaseUnused). The main thread
// takes the finished pixels (collect() every tick, or take() when a picture is asked for before the worker
// reached it, which then decodes it on the spot). Either way a picture decodes exactly as TextureCache would
// decode it, so what is drawn does not depend on the mode or on timing. Only the reading and decoding run on
// the worker: textures are made, cached and uploaded on the main thread.
//
// Sounds follow the same policy, after the pictures of start() on the same worker: each decodes exactly as
// the audio device would decode it on first play, and the finished sound goes to the device on the main
// thread (collect() or takeSound()).
class ImagePreloader {
public:
    enum class Mode { Off, Launch, Worker };

    static ImagePreloader* getInstance();
    ~ImagePreloader();

    /// Every picture file (.png, .jpg) under the search paths, each as the path a look-up of its name
    /// resolves to (an earlier search path shadows a later one), in a fixed order.
    static std::vector<std::string> everyPicture();
    /// Every sound file (.mp3) under the search paths' "sound/" folders, resolved like everyPicture().
    static std::vector<std::string> everySound();
    /// Starts preloading in `mode` (replacing any earlier preload): with Launch the resolved picture paths
    /// `paths` are decoded now and kept for the run; then the sound paths `sounds`. The mode stays for
    /// ahead().
    void start(const std::vector<std::string>& paths, Mode mode, const std::vector<std::string>& sounds = {});
    /// Adds `names` to what ahead() last asked for (until its next call): for a picture that becomes
    /// likely while a screen runs, such as the effect of a pickup now on its way down the field.
    void aheadToo(const std::vector<std::string>& names);
    /// Worker mode: decodes the resolved sound paths `sounds` ahead, after the pictures already asked for.
    void addSounds(const std::vector<std::string>& sounds);
    /// The pictures (names as the game asks for them) that the screens able to come next need: in Worker
    /// mode those not decoded yet are decoded ahead, in the order given; in Worker and Off mode the texture
    /// cache keeps them while no screen holds them, until a later call leaves them out (Launch keeps every
    /// picture). Waiting work for pictures left out is dropped. Returns at once.
    void ahead(const std::vector<std::string>& names);
    /// Main thread, once per tick: hands finished pictures to the TextureCache and passes up to `uploadBytes`
    /// of pixels of preloaded pictures to `upload` (the backend's early upload), the rest in later ticks;
    /// hands each finished sound to `sound` (dropped when it is empty: the device decodes it when played).
    /// Without a worker thread it first decodes one waiting picture itself.
    void collect(size_t uploadBytes, const std::function<void(const TexturePtr&)>& upload,
                 const std::function<void(const std::string&, PcmPtr)>& sound = {});
    /// For the audio engine, before it plays the resolved `path`: the preloaded sound, waiting for it when
    /// the worker is decoding it; null when it is not preloaded, not reached yet (the device decodes it
    /// on the spot, as it would without a preload) or failed to decode (the device says why).
    PcmPtr takeSound(const std::string& path);
    /// For TextureCache: the preloaded picture at the resolved `path`. Decodes it here when the worker has
    /// not yet reached it; nullopt when `path` is not being preloaded (or its decode failed: the caller
    /// decodes it again and logs why).
    std::optional<Texture> take(const std::string& path);
    /// While held, no new picture or sound is started (the one being decoded finishes): the Director holds
    /// it through a screen change, so what the new screen shows later is decoded once the old screen's
    /// pictures are gone rather than beside them. take() and takeSound() still answer.
    void hold(bool held);
    /// Stops the worker and forgets everything not yet taken (exit, tests); the mode goes back to Off.
    void stop();
    /// True while pictures wait to be decoded or collected.
    bool busy() const;
    /// The mode of the last start() (Off before any).
    Mode mode() const { return mode_; }

private:
    struct Job {
        std::string path;
        std::optional<Texture> decoded;
        bool isSound = false;
        PcmPtr sound;
        enum class State { Waiting, Decoding, Done, Taken } state = State::Waiting;
    };
    void work();
    void startWorker();
    static bool hasThreads();
    // Appends a job (under the lock) unless one for `path` is still waiting, decoding or done.
    void queue(const std::string& path, bool isSound);
    std::vector<std::string> aheadNames_; // the names of the last ahead() and aheadToo() since

    mutable std::mutex mutex_;
    std::condition_variable doneOne_;
    std::condition_variable newWork_;
    // A deque: the worker keeps a reference to the job it decodes while jobs are appended.
    std::deque<Job> jobs_;
    std::unordered_map<std::string, size_t> byPath_; // the latest job of each path
    size_t nextJob_ = 0;                             // the worker's next job
    size_t nextCollect_ = 0;                         // the next job collect() looks at
    bool stopping_ = false;
    bool held_ = false;
    Mode mode_ = Mode::Off;
    std::thread worker_;
    std::deque<TexturePtr> toUpload_;
};

} // namespace eng
