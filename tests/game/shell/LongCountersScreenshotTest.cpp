// A battle, its pause panel and its results panel with every counter at the save's limit, drawn by the
// real program loop and backend into screenshots. Set SQUADRUN_SHOT_DIR to keep them for a look, at the
// shapes players bring as well as the design's own.
#include "Harness.h"

#include "battle/BattleScene.h"
#include "director/Director.h"
#include "menus/EndUiScene.h"
#include "shell/GameApplication.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int32_t kLimit = 2147483647;

// The game's launch, then straight into a battle whose counters stand at the limit, with one panel over it
// or none.
class LongCounters : public GameApplication {
public:
    explicit LongCounters(std::string panelMode) : panel(std::move(panelMode)) {}
    bool applicationDidFinishLaunching() override {
        GameApplication::applicationDidFinishLaunching();
        eng::Scene* scene = BattleScene::createBattleScene();
        eng::Director::getInstance()->replaceScene(scene);
        auto* battle = static_cast<BattleScene*>(scene->getChildren().at(0));
        battle->coinsCollected = battle->starsCollected = kLimit;
        battle->coinCountLabel->setString(std::to_string(kLimit));
        battle->starCountLabel->setString(std::to_string(kLimit));
        if (panel == "pause") battle->btnPasueInGameCallback(nullptr, eng::Button::TouchEventType::ENDED);
        if (panel == "results") {
            battle->frameCounter = battle->zombiesKilled = battle->survivorsGathered = battle->largestSquad =
                kLimit;
            battle->AddEndUi();
            endUi->shownTotals = endUi->targetTotals; // the count-up as it ends
        }
        return true;
    }

private:
    std::string panel;
};

std::pair<uint32_t, uint32_t> pngSize(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    auto be = [&](int at) {
        return uint32_t{header[at]} << 24 | uint32_t{header[at + 1]} << 16 | uint32_t{header[at + 2]} << 8 |
               uint32_t{header[at + 3]};
    };
    return {be(16), be(20)};
}

TEST(LongCountersScreenshot, TheBattleAndBothPanelsDrawWithCountersAtTheLimit) {
    const char* keep = std::getenv("SQUADRUN_SHOT_DIR");
    const fs::path dir =
        keep ? fs::path(keep)
             : fs::temp_directory_path() / ("squadrun-long-counters-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<std::string> devices = {"640x960"};
    if (keep)
        devices = {"640x960", "720x1280", "1080x2400", "1170x2532", "1440x3200", "1536x2048", "1920x1080"};
    for (const char* panel : {"battle", "pause", "results"})
        for (const std::string& device : devices) {
            SCOPED_TRACE(testing::Message() << panel << " " << device);
            const fs::path shot = dir / ("long-" + std::string(panel) + "-" + device + ".png");
            fs::remove(shot);
            const std::string save = (dir / "save").string(), shotPath = shot.string();
            const char* argv[] = {"squadrun",   "--headless",   "--frames",     "20",
                                  "--device",   device.c_str(), "--res",        SQUADRUN_RES_DIR,
                                  "--save-dir", save.c_str(),   "--screenshot", shotPath.c_str()};
            const int status = app::runMain(static_cast<int>(std::size(argv)), argv,
                                            [panel] { return std::make_unique<LongCounters>(panel); });
            ASSERT_EQ(status, 0);
            ASSERT_TRUE(fs::exists(shot));
            const auto [w, h] = pngSize(shot);
            EXPECT_EQ(std::to_string(w) + "x" + std::to_string(h), device);
        }
    if (!keep) fs::remove_all(dir);
}

} // namespace
