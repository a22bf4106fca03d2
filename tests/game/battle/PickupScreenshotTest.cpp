// Every pickup lying on the field and each pickup's effect (the tool ring, the flashes) drawn by the
// real program loop and backend into screenshots at two device sizes. Set SQUADRUN_SHOT_DIR to keep the
// pictures for a look.
#include "Harness.h"

#include "actors/ToolObject.h"
#include "battle/BattleScene.h"
#include "director/Director.h"
#include "shell/GameApplication.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The game's launch, then straight into a battle with the eleven pickups laid out near the top (as
// plain children, out of the frame loop's reach) and the effect of `kind` applied at once.
class PickupPreview : public GameApplication {
public:
    explicit PickupPreview(int pickupKind) : kind(pickupKind) {}
    bool applicationDidFinishLaunching() override {
        GameApplication::applicationDidFinishLaunching();
        eng::Scene* scene = BattleScene::createBattleScene();
        eng::Director::getInstance()->replaceScene(scene);
        auto* battle = static_cast<BattleScene*>(scene->getChildren().at(0));
        const float W = battle->visibleSize.width;
        const float H = battle->visibleSize.height;
        for (int k = 1; k <= 11; ++k) {
            std::string picture =
                k <= 6 ? "tool_" + std::to_string(k) + ".png" : "box_tool_" + std::to_string(k - 6) + ".png";
            int column = k <= 6 ? k - 1 : k - 7;
            float rows = k <= 6 ? 6.0f : 5.0f;
            auto* tool = ToolObject::create();
            tool->initToolObjectFirst(W * (static_cast<float>(column) + 0.5f) / rows,
                                      H - (k <= 6 ? 220.0f : 320.0f), picture, k);
            battle->addChild(tool, 89);
        }
        battle->applyToolEffect(kind);
        return true;
    }

private:
    int kind = 0;
};

} // namespace

TEST(PickupScreenshot, EveryPickupAndFlashDrawsAtBothDeviceSizes) {
    const char* keep = std::getenv("SQUADRUN_SHOT_DIR");
    const fs::path dir = keep ? fs::path(keep) : support::freshFolder("squadrun-pickup-shots");
    fs::create_directories(dir);
    for (int kind = 1; kind <= 11; ++kind) {
        // Weapons 10 s in, when the ring is a third full; the flashes early in their fade, on a shown
        // half of a blink.
        const char* frames = kind <= 6 ? "400" : "20";
        for (const char* device : {"640x960", "720x1280"}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " at " << device);
            const fs::path shot =
                dir / ("pickup_" + std::to_string(kind) + "_" + std::string(device) + ".png");
            fs::remove(shot);
            const std::string save = (dir / "save").string();
            const std::string shotPath = shot.string();
            const char* argv[] = {"squadrun",   "--headless", "--frames",     frames,
                                  "--device",   device,       "--res",        SQUADRUN_RES_DIR,
                                  "--save-dir", save.c_str(), "--screenshot", shotPath.c_str()};
            const int status = app::runMain(static_cast<int>(std::size(argv)), argv,
                                            [kind] { return std::make_unique<PickupPreview>(kind); });
            ASSERT_EQ(status, 0);
            EXPECT_TRUE(fs::exists(shot));
        }
    }
    if (!keep) fs::remove_all(dir);
}
