/*
 * Builds JSON snapshots of the running scene and of the game's state, and writes them to disk.
 * Each dump reads the engine's shared objects at the moment of the call, so it shows the state
 * between two steps of the run. The harness passes the result of sceneDump or stateDump to
 * writeJsonFile, and a hook set beforehand fills in what the engine does not know.
 */
#include "Dumps.h"

#include "assets/audio/AudioEngine.h"
#include "assets/jni/JavaBridge.h"
#include "base/WholeFile.h"
#include "director/Director.h"
#include "flow/Screens.h"
#include "scene/NodeDump.h"

namespace app {

namespace {

// Created on first use, so a hook can be set even during static initialisation.
std::function<void(nlohmann::json&)>& dumpHook() {
    static std::function<void(nlohmann::json&)> hook;
    return hook;
}

nlohmann::json visibleSizeJson() {
    auto size = eng::Director::getInstance()->getRunningVisibleSize();
    return nlohmann::json::array({eng::dumpNumber(size.width), eng::dumpNumber(size.height)});
}

} // namespace

// There is one slot: a new hook replaces the last, and an empty one removes it.
void setStateDumpHook(std::function<void(nlohmann::json&)> hook) {
    dumpHook() = std::move(hook);
}

std::string runningScreenName() {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene) return {};
    eng::Node* layer = flow::runningScreenLayer();
    return layer ? layer->typeName() : scene->typeName();
}

nlohmann::json sceneDump(int64_t frame) {
    auto* director = eng::Director::getInstance();
    nlohmann::json out;
    out["frame"] = frame;
    out["directorFrames"] = director->getTotalFrames();
    out["visibleSize"] = visibleSizeJson();
    eng::Scene* scene = director->getRunningScene();
    // Without a running scene the key stays, holding null.
    out["root"] = scene ? eng::dumpNodeTree(scene) : nlohmann::json();
    return out;
}

nlohmann::json stateDump(int64_t frame) {
    nlohmann::json out;
    out["frame"] = frame;
    std::string screen = runningScreenName();
    out["screen"] = screen.empty() ? nlohmann::json() : nlohmann::json(screen);
    out["visibleSize"] = visibleSizeJson();
    // Present even when no hook fills it.
    out["save"] = nlohmann::json::object();

    const auto* audio = eng::AudioEngine::getInstance();
    nlohmann::json sound;
    auto music = audio->musicFile();
    sound["music"] = music ? nlohmann::json(*music) : nlohmann::json();
    sound["musicLoop"] = audio->musicLoop();
    sound["musicVolume"] = eng::dumpNumber(audio->getBackgroundMusicVolume());
    sound["musicPlaying"] = audio->isBackgroundMusicPlaying();
    // An explicit object, so that no effects gives {} rather than a missing key.
    sound["effects"] = nlohmann::json::object();
    for (const auto& [file, count] : audio->effectCounts())
        sound["effects"][file] = count;
    out["audio"] = std::move(sound);

    out["bridge"] = nlohmann::json::object();
    for (const auto& [method, count] : eng::JavaBridge::requestCounts())
        out["bridge"][method] = count;

    // Called last with the whole dump, so the hook can add to or replace anything above.
    if (dumpHook()) dumpHook()(out);
    return out;
}

std::string jsonText(const nlohmann::json& json) {
    // Labels may hold any bytes the game set; replace what is not UTF-8 rather than throw.
    return json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// `error` is left untouched on success.
bool writeJsonFile(const std::string& path, const nlohmann::json& json, std::string& error) {
    std::string why;
    if (!eng::writeWholeFile(path, jsonText(json), why)) {
        error = "cannot write " + path + ": " + why;
        return false;
    }
    return true;
}

} // namespace app
