#include "Monkey.h"

#include "Dumps.h"
#include "FileText.h"

#include "assets/storage/KeyValueStore.h"
#include "assets/storage/PrefsXml.h"
#include "assets/storage/StoreFileSystem.h"
#include "battle/BattleScene.h"
#include "director/Director.h"
#include "flow/Screens.h"
#include "menus/UpgradePage.h"
#include "scene/Scene.h"
#include "state/DateSave.h"
#include "state/Upgrades.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unordered_map>

// The monkey's checks, after every tick: progress only moves as the rules allow, the save file holds
// what memory holds, and the scene and the battle's lists stay finite and bounded.
namespace app {

namespace {

bool finite(float v) {
    return std::isfinite(v);
}

bool allFinite(const nlohmann::json& j) {
    if (j.is_number_float()) return std::isfinite(j.get<double>());
    if (j.is_structured())
        for (const auto& item : j)
            if (!allFinite(item)) return false;
    return true;
}

// The first non-finite number anywhere in `j`, as a JSON path; "" when there is none. Paths are built
// only on the way to the culprit: the check runs every tick.
std::string nonFinitePath(const nlohmann::json& j, const std::string& at) {
    if (allFinite(j)) return {};
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!allFinite(it.value())) return nonFinitePath(it.value(), at + "." + it.key());
    } else if (j.is_array()) {
        for (std::size_t i = 0; i < j.size(); ++i)
            if (!allFinite(j[i])) return nonFinitePath(j[i], at + "[" + std::to_string(i) + "]");
    }
    return at;
}

std::string nodeLabel(const eng::Node* node) {
    std::string label = node->typeName();
    if (!node->getName().empty()) label += " '" + node->getName() + "'";
    return label;
}

} // namespace

Monkey::FileStamp Monkey::stampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {true, st.st_dev, st.st_ino,
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            static_cast<int64_t>(st.st_size)};
}

void Monkey::start() {
    auto* store = eng::KeyValueStore::getInstance();
    std::string unreadable;
    hadStartingSave =
        readFileText(store->filePath(), eng::StoreFileSystem::kMaxFileBytes, startingSave, unreadable) &&
        std::filesystem::is_regular_file(store->filePath());
    DateSave::dumpState(lastSave);
    startSave = lastSave;
    startStamp = stampOf(store->filePath());
    lastStamp = startStamp;
    started = true;
}

bool Monkey::fail(int64_t tick, const std::string& what) {
    failTick = tick;
    failureText = what;
    return false;
}

bool Monkey::checkAfterTick(int64_t tick) {
    if (!started) start();
    nlohmann::json save;
    DateSave::dumpState(save);
    const Context where = context();
    noteScreens(where);
    if (!checkProgress(tick, save)) return false;
    if (!checkSaveFile(tick, save)) return false;
    if (!checkScene(tick)) return false;
    lastSave = std::move(save);
    lastContext = where;
    if (tick % kRssInterval == 0) sampleRss(tick);
    return true;
}

bool Monkey::checkProgress(int64_t tick, const nlohmann::json& save) {
    const bool inShop = dynamic_cast<UpgradePage*>(flow::runningScreenLayer()) != nullptr;
    long long priceOfRaises = 0;
    int raises = 0;
    // Every upgrade level the shop sells stays in 1..3 once it is there.
    for (const upgrades::Upgrade& upgrade : upgrades::kAll) {
        const char* key = upgrade.key;
        const int before = lastSave.value(key, 0);
        const int after = save.value(key, 0);
        if (after == before) continue;
        const std::string change =
            std::string(key) + " went from " + std::to_string(before) + " to " + std::to_string(after);
        if (after != before + 1) return fail(tick, change + ": a level only ever rises by one");
        if (before >= 1 && before <= 3 && (after < 1 || after > 3))
            return fail(tick, change + ": an upgrade level left 1..3");
        if (!inShop) return fail(tick, change + " outside the shop");
        // The level range and the price rule are written out here rather than taken from the shop's
        // code: the check must not share a fault with what it checks.
        priceOfRaises += 500LL * before;
        ++raises;
    }
    const long long moneyBefore = lastSave.value("money", 0);
    const long long moneyAfter = save.value("money", 0);
    if (moneyAfter < moneyBefore) {
        if (moneyAfter < 0)
            return fail(tick, "money went from " + std::to_string(moneyBefore) + " to " +
                                  std::to_string(moneyAfter) + ": below 0");
        if (!inShop)
            return fail(tick, "money fell from " + std::to_string(moneyBefore) + " to " +
                                  std::to_string(moneyAfter) + " outside the shop");
    }
    if (raises > 0 && moneyBefore - moneyAfter != priceOfRaises)
        return fail(tick, std::to_string(raises) + " level(s) bought for " +
                              std::to_string(moneyBefore - moneyAfter) + " coins instead of " +
                              std::to_string(priceOfRaises));
    if (raises > 0) {
        purchases += raises;
        coinsSpent += priceOfRaises;
    }
    // Counters that only grow: a sum that wrapped past the top of 32 bits shows here as a fall.
    for (const char* key : {"playTime", "starNumber"}) {
        const int before = lastSave.value(key, 0);
        const int after = save.value(key, 0);
        if (after < before)
            return fail(tick, std::string(key) + " went down from " + std::to_string(before) + " to " +
                                  std::to_string(after));
    }
    return true;
}

// After every save the file on disk must parse and hold exactly the fields in memory: every save
// writes all 31 keys, so a missing key is as wrong as a different value.
bool Monkey::checkSaveFile(int64_t tick, const nlohmann::json& save) {
    auto* store = eng::KeyValueStore::getInstance();
    const std::string path = store->filePath();
    const FileStamp stamp = stampOf(path);
    const bool fileChanged = !(stamp == lastStamp);
    if (fileChanged) ++saves;
    lastStamp = stamp;
    // A write that failed was reported, and memory is ahead of the disk by design until one works.
    if (store->lastWriteFailed()) return true;
    if (!fileChanged && save == lastSave) return true;
    // Until the run writes the file, only the fields that changed are held to it: the file the run
    // began with may hold entries that read as defaults (another kind, beyond 32 bits).
    const bool written = !(stamp == startStamp);
    std::vector<std::string> keys;
    for (auto it = save.begin(); it != save.end(); ++it)
        if (written || it.value() != startSave.value(it.key(), nlohmann::json())) keys.push_back(it.key());
    if (keys.empty()) return true;
    if (!stamp.exists)
        return fail(tick, "\"" + keys.front() + "\" changed in memory, but no save file exists at " + path);

    std::string bytes, unreadable;
    if (!readFileText(path, eng::StoreFileSystem::kMaxFileBytes, bytes, unreadable))
        return fail(tick, "the save file " + path + " cannot be read: " + unreadable);
    std::vector<eng::PrefsElement> entries;
    std::string error;
    if (!eng::PrefsXml::parse(bytes, entries, error))
        return fail(tick, "the save file " + path + " does not parse: " + error);
    std::unordered_map<std::string, const eng::PrefsElement*> byName;
    for (const eng::PrefsElement& e : entries)
        if (const std::string* name = e.attribute("name")) byName[*name] = &e; // the last one wins

    for (const std::string& key : keys) {
        const nlohmann::json& field = save[key];
        auto found = byName.find(key);
        if (found == byName.end()) return fail(tick, "the save file lacks \"" + key + "\"");
        const eng::PrefsElement& e = *found->second;
        const std::string* value = e.attribute("value");
        const std::string shown = value ? *value : std::string("(none)");
        // rateGameState is written as a boolean and read back as an integer.
        const bool asBoolean = field.is_boolean() || key == "rateGameState";
        if (asBoolean) {
            const bool memory = field.is_boolean() ? field.get<bool>() : field.get<int>() != 0;
            const bool disk = e.tag == "boolean" && value && strcasecmp(value->c_str(), "true") == 0;
            if (e.tag != "boolean" || memory != disk)
                return fail(tick, "the save file holds " + e.tag + " " + key + " = " + shown + ", memory " +
                                      (memory ? "true" : "false"));
            continue;
        }
        int disk = 0;
        const long long memory = field.get<long long>();
        if (e.tag != "int" || !value || !eng::KeyValueStore::parseInteger(*value, disk) || disk != memory)
            return fail(tick, "the save file holds " + e.tag + " " + key + " = " + shown + ", memory " +
                                  std::to_string(memory));
    }
    return true;
}

bool Monkey::checkScene(int64_t tick) {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene) return true;
    std::size_t nodes = 0;
    // The overlays the design allows once at a time: one achievements page over the menu (CLOSE removes
    // only the page opened last), one pause or results panel over a battle.
    int pages = 0, overlays = 0;
    std::vector<const eng::Node*> stack{scene};
    while (!stack.empty()) {
        const eng::Node* node = stack.back();
        stack.pop_back();
        ++nodes;
        pages += node->getName() == "achievementPage";
        overlays += node->typeName() == "EndUiScene";
        const eng::Vec2 p = node->getPosition();
        const eng::Size s = node->getContentSize();
        const eng::Vec2 a = node->getAnchorPoint();
        if (!finite(p.x) || !finite(p.y) || !finite(node->getScaleX()) || !finite(node->getScaleY()) ||
            !finite(node->getRotation()) || !finite(s.width) || !finite(s.height) || !finite(a.x) ||
            !finite(a.y))
            return fail(tick, "a non-finite position, size, scale or rotation on " + nodeLabel(node));
        for (const eng::Node* child : node->getChildren())
            stack.push_back(child);
    }
    if (pages > 1) return fail(tick, std::to_string(pages) + " achievements pages are open at once");
    if (overlays > 1)
        return fail(tick, std::to_string(overlays) + " pause or results panels lie over the battle");
    maxSceneNodes = std::max(maxSceneNodes, nodes);
    if (nodes > kMaxSceneNodes)
        return fail(tick, "the scene holds " + std::to_string(nodes) + " nodes (bound " +
                              std::to_string(kMaxSceneNodes) + ")");

    auto* battle = dynamic_cast<BattleScene*>(flow::runningScreenLayer());
    if (!battle) return true;
    const std::pair<const char*, std::size_t> lists[] = {{"bgList", battle->bgList.size()},
                                                         {"zombieList", battle->zombieList.size()},
                                                         {"squadList", battle->squadList.size()},
                                                         {"survivorList", battle->survivorList.size()},
                                                         {"bulletList", battle->bulletList.size()},
                                                         {"enemyBulletList", battle->enemyBulletList.size()},
                                                         {"effectList", battle->effectList.size()},
                                                         {"boxList", battle->boxList.size()},
                                                         {"coinList", battle->coinList.size()},
                                                         {"toolList", battle->toolList.size()},
                                                         {"helicopterList", battle->helicopterList.size()}};
    for (const auto& [name, size] : lists) {
        maxListSize = std::max(maxListSize, size);
        if (size > kMaxListSize)
            return fail(tick, std::string(name) + " holds " + std::to_string(size) + " objects (bound " +
                                  std::to_string(kMaxListSize) + ")");
    }
    // Every actor's own fields, through the battle's state dump. The dump is by far the costliest
    // check, and a NaN or infinity stays in a field once it is there, so every few ticks suffice.
    if (tick % kFieldCheckInterval != 0) return true;
    nlohmann::json dump;
    dumpBattleState(dump);
    if (!dump.contains("battle")) return true;
    if (auto at = nonFinitePath(dump["battle"], "battle"); !at.empty())
        return fail(tick, "a non-finite number at " + at);
    return true;
}

} // namespace app
