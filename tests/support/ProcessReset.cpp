#include "support/ProcessReset.h"

#include "assets/FileUtils.h"
#include "assets/Font.h"
#include "assets/SpriteFrameCache.h"
#include "assets/TextureCache.h"
#include "assets/audio/AudioEngine.h"
#include "assets/jni/JavaBridge.h"
#include "assets/storage/KeyValueStore.h"
#include "base/Clock.h"
#include "base/Log.h"
#include "director/Director.h"

#include <optional>
#include <vector>

namespace support {

namespace {
std::vector<void (*)()>& steps() {
    static std::vector<void (*)()> added;
    return added;
}
} // namespace

void resetProcess() {
    // The Director first: dropping its scenes releases nodes that still reach the caches and the log.
    eng::Director::getInstance()->resetToProcessStart();
    eng::FileUtils::getInstance()->reset();
    eng::TextureCache::getInstance()->clear();
    eng::SpriteFrameCache::getInstance()->clear();
    eng::Font::clearCache();
    // The device a test handed over may be gone with its fixture: dropped before anything reaches it.
    auto* audio = eng::AudioEngine::getInstance();
    audio->setDevice(nullptr);
    audio->setMuted(false);
    audio->resetRecord();
    eng::KeyValueStore::getInstance()->setFileSystem(nullptr);
    eng::JavaBridge::resetRequestCounts();
    eng::setWallClockOverride(std::nullopt);
    eng::setLogObserver(nullptr);
    eng::resetLogOnce();
    for (auto step : steps())
        step();
}

void addResetStep(void (*step)()) {
    steps().push_back(step);
}

} // namespace support
