#include "assets/ImagePreloader.h"

#include "assets/ArtSet.h"
#include "assets/FileUtils.h"
#include "assets/TextureCache.h"
#include "platform/audio/SoundDecoder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>
#include <unordered_set>

namespace eng {

namespace fs = std::filesystem;

namespace {

// Each name once, as the path a look-up of it resolves to, in the order of `names`.
std::vector<std::string> resolveAll(const std::set<std::string>& names) {
    auto* files = FileUtils::getInstance();
    std::vector<std::string> paths;
    std::set<std::string> seen;
    for (const std::string& name : names) {
        std::string path = files->fullPathForFilename(name);
        if (!path.empty() && seen.insert(path).second) paths.push_back(path);
    }
    return paths;
}

// A picture's file read and decoded as TextureCache would; nullopt when that fails (the cache then reads
// it again and says why). Safe off the main thread: the path is already resolved.
std::optional<Texture> readAndDecode(const std::string& path) {
    std::error_code ec;
    if (const std::uintmax_t size = fs::file_size(path, ec); ec || size > kMaxPictureFileBytes)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return decodeImage(bytes);
}

// A failed decode leaves null: the device decodes the file again when it is played and logs why.
PcmPtr decodeSound(const std::string& path) {
    std::string error;
    return decodeSoundFile(path, error);
}

} // namespace

ImagePreloader* ImagePreloader::getInstance() {
    static ImagePreloader instance;
    return &instance;
}

ImagePreloader::~ImagePreloader() {
    stop();
}

std::vector<std::string> ImagePreloader::everyPicture() {
    auto* files = FileUtils::getInstance();
    const std::vector<std::string> folders = files->searchFolders();
    std::set<std::string> normalisedFolders;
    for (const std::string& f : folders)
        normalisedFolders.insert(fs::path(f.empty() ? "." : f).lexically_normal().string());
    std::set<std::string> names; // sorted: the same order on every run
    // The names come from each search folder and from the art sets in use inside it: a page that
    // fetched only a denser set has no base pictures to name them.
    std::vector<fs::path> roots;
    for (const std::string& folder : folders) {
        const fs::path root(folder.empty() ? "." : folder);
        roots.push_back(root);
        for (const auto& art : files->getArtFolders())
            roots.push_back(root / art.folder);
    }
    for (const fs::path& root : roots) {
        std::error_code ec;
        if (!fs::is_directory(root, ec)) continue;
        fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            const fs::path& p = it->path();
            // A folder that is a search path of its own is walked as one, under its own names. A denser art
            // set's folder holds the same names again: the look-up below finds the set in use.
            if (it->is_directory(ec)) {
                if (normalisedFolders.count(p.lexically_normal().string()) ||
                    (it.depth() == 0 && isArtSetFolder(p.filename().string())))
                    it.disable_recursion_pending();
                continue;
            }
            std::string ext = p.extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            if (ext != ".png" && ext != ".jpg" && ext != ".jpeg") continue;
            names.insert(p.lexically_relative(root).generic_string());
        }
    }
    return resolveAll(names);
}

std::vector<std::string> ImagePreloader::everySound() {
    std::set<std::string> names; // sorted: the same order on every run
    for (const std::string& folder : FileUtils::getInstance()->searchFolders()) {
        std::error_code ec;
        const fs::path root(folder.empty() ? "." : folder);
        if (!fs::is_directory(root / "sound", ec)) continue;
        fs::recursive_directory_iterator it(root / "sound", fs::directory_options::skip_permission_denied,
                                            ec),
            end;
        for (; !ec && it != end; it.increment(ec)) {
            const fs::path& p = it->path();
            if (!it->is_regular_file(ec)) continue;
            std::string ext = p.extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            if (ext == ".mp3") names.insert(p.lexically_relative(root).generic_string());
        }
    }
    return resolveAll(names);
}

bool ImagePreloader::hasThreads() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return false;
#else
    return true;
#endif
}

void ImagePreloader::queue(const std::string& path, bool isSound) {
    if (auto it = byPath_.find(path); it != byPath_.end() && jobs_[it->second].state != Job::State::Taken)
        return;
    Job job;
    job.path = path;
    job.isSound = isSound;
    jobs_.push_back(std::move(job));
    byPath_[path] = jobs_.size() - 1;
}

void ImagePreloader::start(const std::vector<std::string>& paths, Mode mode,
                           const std::vector<std::string>& sounds) {
    stop();
    mode_ = mode;
    if (mode == Mode::Off) return;
    auto* cache = TextureCache::getInstance();
    if (mode == Mode::Launch) {
        // Everything before the first tick, kept for the run.
        cache->keep(std::unordered_set<std::string>(paths.begin(), paths.end()));
        std::lock_guard lock(mutex_);
        for (const std::string& path : paths) {
            if (cache->hasPicture(path)) continue;
            queue(path, false);
            Job& job = jobs_.back();
            job.decoded = readAndDecode(path);
            job.state = Job::State::Done;
        }
        for (const std::string& path : sounds) {
            queue(path, true);
            Job& job = jobs_.back();
            job.sound = decodeSound(path);
            job.state = Job::State::Done;
        }
        nextJob_ = jobs_.size();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        for (const std::string& path : paths)
            if (!cache->hasPicture(path)) queue(path, false);
        for (const std::string& path : sounds)
            queue(path, true);
    }
    cache->keep(std::unordered_set<std::string>(paths.begin(), paths.end()));
    startWorker();
}

void ImagePreloader::startWorker() {
    if (!hasThreads() || worker_.joinable()) return;
    stopping_ = false;
    worker_ = std::thread([this] { work(); });
}

void ImagePreloader::addSounds(const std::vector<std::string>& sounds) {
    if (mode_ != Mode::Worker) return;
    {
        std::lock_guard lock(mutex_);
        for (const std::string& path : sounds)
            queue(path, true);
    }
    newWork_.notify_all();
    startWorker();
}

void ImagePreloader::aheadToo(const std::vector<std::string>& names) {
    if (mode_ == Mode::Launch) return;
    std::vector<std::string> all = aheadNames_;
    for (const std::string& n : names)
        if (std::find(all.begin(), all.end(), n) == all.end()) all.push_back(n);
    if (all.size() != aheadNames_.size()) ahead(all);
}

void ImagePreloader::ahead(const std::vector<std::string>& names) {
    if (mode_ == Mode::Launch) return; // everything is decoded and kept already
    aheadNames_ = names;
    auto* files = FileUtils::getInstance();
    auto* cache = TextureCache::getInstance();
    std::vector<std::string> paths;
    std::unordered_set<std::string> wanted;
    for (const std::string& name : names) {
        std::string path = files->fullPathForFilename(name);
        if (!path.empty() && wanted.insert(path).second) paths.push_back(std::move(path));
    }
    cache->keep(wanted);
    if (mode_ != Mode::Worker) return;
    {
        std::lock_guard lock(mutex_);
        // Waiting pictures no screen ahead needs any more are dropped.
        for (size_t i = nextJob_; i < jobs_.size(); ++i) {
            Job& job = jobs_[i];
            if (!job.isSound && job.state == Job::State::Waiting && !wanted.count(job.path))
                job.state = Job::State::Taken;
        }
        // Once everything is taken the queue starts afresh (the worker holds no job then).
        if (std::all_of(jobs_.begin(), jobs_.end(),
                        [](const Job& j) { return j.state == Job::State::Taken; })) {
            jobs_.clear();
            byPath_.clear();
            nextJob_ = nextCollect_ = 0;
        }
        for (const std::string& path : paths) {
            // Files over the cache's limit are refused by it (with its message) when asked for.
            std::error_code ec;
            if (const std::uintmax_t size = fs::file_size(path, ec); ec || size > kMaxPictureFileBytes)
                continue;
            if (!cache->hasPicture(path)) queue(path, false);
        }
    }
    newWork_.notify_all();
    startWorker();
}

void ImagePreloader::hold(bool held) {
    {
        std::lock_guard lock(mutex_);
        if (held_ == held) return;
        held_ = held;
    }
    newWork_.notify_all();
}

void ImagePreloader::work() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        while (nextJob_ < jobs_.size() && jobs_[nextJob_].state != Job::State::Waiting)
            ++nextJob_;
        if (nextJob_ >= jobs_.size() || held_) {
            newWork_.wait(lock);
            continue;
        }
        Job& job = jobs_[nextJob_];
        job.state = Job::State::Decoding;
        // Nobody else touches a job while it is Decoding, and the deque keeps it in place while jobs are
        // appended, so the decode needs no lock.
        const std::string path = job.path;
        const bool isSound = job.isSound;
        lock.unlock();
        std::optional<Texture> decoded;
        PcmPtr sound;
        if (isSound)
            sound = decodeSound(path);
        else
            decoded = readAndDecode(path);
        lock.lock();
        job.decoded = std::move(decoded);
        job.sound = std::move(sound);
        job.state = Job::State::Done;
        doneOne_.notify_all();
    }
}

std::optional<Texture> ImagePreloader::take(const std::string& path) {
    std::unique_lock lock(mutex_);
    auto it = byPath_.find(path);
    if (it == byPath_.end() || jobs_[it->second].isSound) return std::nullopt;
    Job& job = jobs_[it->second];
    if (job.state == Job::State::Taken) return std::nullopt;
    if (job.state == Job::State::Waiting) {
        // Needed before the worker got to it: decode it here rather than wait behind the others.
        job.state = Job::State::Taken;
        lock.unlock();
        return readAndDecode(path);
    }
    // The worker is on it: it is the quickest way to the pixels.
    doneOne_.wait(lock, [&] { return job.state != Job::State::Decoding; });
    if (job.state != Job::State::Done) return std::nullopt;
    job.state = Job::State::Taken;
    return std::move(job.decoded);
}

PcmPtr ImagePreloader::takeSound(const std::string& path) {
    std::unique_lock lock(mutex_);
    auto it = byPath_.find(path);
    if (it == byPath_.end() || !jobs_[it->second].isSound) return nullptr;
    Job& job = jobs_[it->second];
    if (job.state == Job::State::Waiting || job.state == Job::State::Taken) {
        // Played before the worker got to it: the device decodes it now, as it would without a preload.
        job.state = Job::State::Taken;
        return nullptr;
    }
    doneOne_.wait(lock, [&] { return job.state != Job::State::Decoding; });
    if (job.state != Job::State::Done) return nullptr;
    job.state = Job::State::Taken;
    return std::move(job.sound);
}

void ImagePreloader::collect(size_t uploadBytes, const std::function<void(const TexturePtr&)>& upload,
                             const std::function<void(const std::string&, PcmPtr)>& sound) {
    if (mode_ == Mode::Worker && !hasThreads() && !held_) {
        // No worker: one waiting job a tick, on this thread.
        std::unique_lock lock(mutex_);
        while (nextJob_ < jobs_.size() && jobs_[nextJob_].state != Job::State::Waiting)
            ++nextJob_;
        if (nextJob_ < jobs_.size()) {
            Job& job = jobs_[nextJob_];
            job.state = Job::State::Decoding;
            lock.unlock();
            if (job.isSound)
                job.sound = decodeSound(job.path);
            else
                job.decoded = readAndDecode(job.path);
            lock.lock();
            job.state = Job::State::Done;
        }
    }
    std::vector<Job*> finished;
    {
        std::lock_guard lock(mutex_);
        for (; nextCollect_ < jobs_.size(); ++nextCollect_) {
            Job::State s = jobs_[nextCollect_].state;
            if (s == Job::State::Waiting || s == Job::State::Decoding) break;
            if (s == Job::State::Done) {
                jobs_[nextCollect_].state = Job::State::Taken;
                finished.push_back(&jobs_[nextCollect_]);
            }
        }
    }
    // Taken jobs are never touched by the worker again, and the deque is cleared only on this thread, so
    // their results are ours without the lock.
    auto* cache = TextureCache::getInstance();
    for (Job* job : finished) {
        if (job->isSound) {
            if (sound && job->sound) sound(job->path, std::move(job->sound));
            job->sound.reset();
            continue;
        }
        if (!job->decoded)
            continue; // a broken picture: TextureCache decodes it again when asked and says why
        if (TexturePtr t = cache->addDecoded(job->path, std::move(*job->decoded))) toUpload_.push_back(t);
        job->decoded.reset();
    }
    size_t sent = 0;
    while (!toUpload_.empty() && sent < uploadBytes) {
        TexturePtr t = std::move(toUpload_.front());
        toUpload_.pop_front();
        sent += t->pixels.size();
        if (upload) upload(t);
    }
}

void ImagePreloader::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    newWork_.notify_all();
    if (worker_.joinable()) worker_.join();
    std::lock_guard lock(mutex_);
    jobs_.clear();
    byPath_.clear();
    nextJob_ = nextCollect_ = 0;
    stopping_ = false;
    held_ = false;
    mode_ = Mode::Off;
    toUpload_.clear();
    aheadNames_.clear();
    TextureCache::getInstance()->keep({});
}

bool ImagePreloader::busy() const {
    std::lock_guard lock(mutex_);
    return nextCollect_ < jobs_.size() || !toUpload_.empty();
}

} // namespace eng
