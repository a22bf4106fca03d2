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
// Launch: every picture is decoded at once on the calling thread (works everywhere). Worker: the files
// are read on the calling thread and decoded on one worker thread while the menu idles; the main thread
// takes the finished pixels (collect() every tick, or take() when a picture is asked for before the worker
// reached it, which then decodes it on the spot). Either way a picture decodes exactly as TextureCache would
// decode it, so what is drawn does not depend on the mode or on timing. Only the decoding runs on the
// worker: textures are made, cached and uploaded on the main thread.
//
// Sounds follow the same policy, after the pictures on the same worker: each decodes exactly as the audio
// device would decode it on first play, and the finished sound goes to the device on the main thread
// (collect() or takeSound()).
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
    /// Starts preloading the resolved picture paths `paths` and then the sound paths `sounds` (replacing
    /// any earlier preload).
    void start(const std::vector<std::string>& paths, Mode mode, const std::vector<std::string>& sounds = {});
    /// Main thread, once per tick: hands finished pictures to the TextureCache and passes up to `uploadBytes`
    /// of pixels of preloaded pictures to `upload` (the backend's early upload), the rest in later ticks;
    /// hands each finished sound to `sound` (dropped when it is empty: the device decodes it when played).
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
    /// Stops the worker and forgets everything not yet taken (exit, tests).
    void stop();
    /// True while pictures wait to be decoded or collected.
    bool busy() const;

private:
    struct Job {
        std::string path;
        std::string bytes;
        std::optional<Texture> decoded;
        bool isSound = false;
        PcmPtr sound;
        enum class State { Waiting, Decoding, Done, Taken } state = State::Waiting;
    };
    void work();

    mutable std::mutex mutex_;
    std::condition_variable doneOne_;
    std::vector<Job> jobs_;
    std::unordered_map<std::string, size_t> byPath_;
    size_t nextJob_ = 0;     // the worker's next job
    size_t nextCollect_ = 0; // the next job collect() looks at
    bool stopping_ = false;
    std::thread worker_;
    std::deque<TexturePtr> toUpload_;
};

} // namespace eng
