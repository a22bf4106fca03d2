// The results and pause panels over a battle, drawn by the real program loop and backend into
// screenshots, and a battle and both panels with every counter at the save's limit. Set SQUADRUN_SHOT_DIR
// to keep the pictures for a look (the long counters then at the shapes players bring too).
#include "Harness.h"

#include "battle/BattleScene.h"
#include "director/Director.h"
#include "menus/EndUiScene.h"
#include "shell/GameApplication.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The game's launch, then straight into a battle with one overlay laid over it.
class OverlayPreview : public GameApplication {
public:
    explicit OverlayPreview(bool resultsMode) : results(resultsMode) {}
    // The ordinary launch runs first, and only then is its scene replaced by the battle, so the
    // overlay is drawn with everything the launch set up.
    bool applicationDidFinishLaunching() override {
        GameApplication::applicationDidFinishLaunching();
        eng::Scene* battle = BattleScene::createBattleScene();
        eng::Director::getInstance()->replaceScene(battle);
        EndUiScene* overlay = EndUiScene::create();
        if (results) {
            overlay->initEndUiScene();
            // Sample totals are put in after the panel is initialised. The panel counts
            // shownTotals up towards these, so they are the end of the count and not necessarily
            // what a given frame shows.
            overlay->targetTotals = {1000, 61, 60, 12, 14, 3};
        } else {
            overlay->addPasueUi();
        }
        // The scene's first child is the battle layer, the same one LongCounters casts to
        // BattleScene. The overlay becomes its child, with a high order so that it lies over the
        // field.
        battle->getChildren().at(0)->addChild(overlay, 666);
        return true;
    }

private:
    bool results;
};

// The largest int32_t, 2^31 - 1. It prints as ten digits, the widest a non-negative counter of
// this type can get.
constexpr int32_t kLimit = 2147483647;

// The game's launch, then straight into a battle whose counters stand at the limit, with one panel over it
// or none.
class LongCounters : public GameApplication {
public:
    // The mode is "pause" or "results"; any other text, such as the test's "battle", matches
    // neither branch below and leaves the battle without a panel.
    explicit LongCounters(std::string panelMode) : panel(std::move(panelMode)) {}
    bool applicationDidFinishLaunching() override {
        GameApplication::applicationDidFinishLaunching();
        eng::Scene* scene = BattleScene::createBattleScene();
        eng::Director::getInstance()->replaceScene(scene);
        // The cast is unchecked, so it depends on createBattleScene putting the battle layer first
        // among the scene's children.
        auto* battle = static_cast<BattleScene*>(scene->getChildren().at(0));
        battle->coinsCollected = battle->starsCollected = kLimit;
        // The label texts are written along with the counters, so the digits on screen agree with
        // the counts from the start.
        battle->coinCountLabel->setString(std::to_string(kLimit));
        battle->starCountLabel->setString(std::to_string(kLimit));
        // The button's own handler is called as if a touch had just been released on it, so the
        // panel opens the way it does in play, unlike OverlayPreview, which builds it directly.
        if (panel == "pause") battle->btnPasueInGameCallback(nullptr, eng::Button::TouchEventType::ENDED);
        if (panel == "results") {
            // The run's figures go in before AddEndUi, so that they already stand at the limit
            // when the results panel is made.
            battle->frameCounter = battle->zombiesKilled = battle->survivorsGathered = battle->largestSquad =
                kLimit;
            battle->AddEndUi();
            // endUi is used only after AddEndUi. Copying the targets skips the count-up; otherwise
            // a picture taken after 20 frames could show shorter numbers than the ones under test.
            endUi->shownTotals = endUi->targetTotals; // the count-up as it ends
        }
        return true;
    }

private:
    std::string panel;
};

// Width and height from a PNG's header.
std::pair<uint32_t, uint32_t> pngSize(const fs::path& path) {
    // A PNG starts with an 8-byte signature, then the IHDR chunk's 4-byte length and 4-byte type,
    // so the width is at byte 16 and the height at 20. The buffer starts zeroed, so a file that
    // can't be opened gives 0 x 0.
    std::ifstream in(path, std::ios::binary);
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    // Reads four bytes, highest first: 00 00 02 80 gives 2 * 256 + 128 = 640. Each byte is widened
    // to uint32_t before the shift, because a plain unsigned char would become a signed int and a
    // top byte of 0x80 or more would not fit after << 24.
    auto be = [&](int at) {
        return uint32_t{header[at]} << 24 | uint32_t{header[at + 1]} << 16 | uint32_t{header[at + 2]} << 8 |
               uint32_t{header[at + 3]};
    };
    return {be(16), be(20)};
}

TEST(OverlayScreenshot, BothPanelsDrawAtBothDeviceSizes) {
    const char* keep = std::getenv("SQUADRUN_SHOT_DIR");
    const fs::path dir = keep ? fs::path(keep) : support::freshFolder("squadrun-overlay-shots");
    fs::create_directories(dir);
    for (bool results : {true, false}) {
        for (const char* device : {"640x960", "720x1280"}) {
            SCOPED_TRACE(testing::Message() << (results ? "results " : "pause ") << device);
            const fs::path shot = dir / ((results ? "results_" : "pause_") + std::string(device) + ".png");
            // A kept folder may hold pictures from an earlier run; removing the old one makes the
            // existence check below speak for this run alone.
            fs::remove(shot);
            // argv stores bare pointers into these strings, so they need names that live until
            // runMain returns.
            const std::string save = (dir / "save").string();
            const std::string shotPath = shot.string();
            const char* argv[] = {"squadrun",   "--headless", "--frames",     "60",
                                  "--device",   device,       "--res",        SQUADRUN_RES_DIR,
                                  "--save-dir", save.c_str(), "--screenshot", shotPath.c_str()};
            const int status = app::runMain(static_cast<int>(std::size(argv)), argv,
                                            [results] { return std::make_unique<OverlayPreview>(results); });
            ASSERT_EQ(status, 0);
            ASSERT_TRUE(fs::exists(shot));
            const auto [w, h] = pngSize(shot);
            // The first character is enough to tell the two devices apart: '6' means 640x960,
            // anything else 720x1280. Another size in the loop needs another way to choose.
            EXPECT_EQ(w, device[0] == '6' ? 640u : 720u);
            EXPECT_EQ(h, device[0] == '6' ? 960u : 1280u);
        }
    }
    // Only the temporary folder is deleted, never one the caller named. A failed ASSERT returns
    // before this line, so the folder then stays.
    if (!keep) fs::remove_all(dir);
}

TEST(LongCountersScreenshot, TheBattleAndBothPanelsDrawWithCountersAtTheLimit) {
    const char* keep = std::getenv("SQUADRUN_SHOT_DIR");
    const fs::path dir = keep ? fs::path(keep) : support::freshFolder("squadrun-long-counters");
    fs::create_directories(dir);
    // One size is enough for an ordinary run; the longer list, which adds tall phones, a tablet
    // shape and a landscape screen, is drawn only when the pictures are kept.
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
            // The size read back is rebuilt as text, such as "640x960", and compared with the
            // device name itself, so a size added to the list needs no change here.
            EXPECT_EQ(std::to_string(w) + "x" + std::to_string(h), device);
        }
    if (!keep) fs::remove_all(dir);
}

} // namespace
