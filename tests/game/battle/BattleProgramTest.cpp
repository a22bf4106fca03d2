// The real program, headless, from the main menu's PLAY into a run steered by a drag script; its
// state dumps and screenshots are read back.
#include "Dumps.h"
#include "Harness.h"

#include "director/Director.h"
#include "shell/GameApplication.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Device {
    int width;
    int height;
    float visibleHeight;
};

// Width and height from a PNG's header.
std::pair<uint32_t, uint32_t> pngSize(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    auto be = [&](int at) {
        return static_cast<uint32_t>(header[at]) << 24 | static_cast<uint32_t>(header[at + 1]) << 16 |
               static_cast<uint32_t>(header[at + 2]) << 8 | static_cast<uint32_t>(header[at + 3]);
    };
    return {be(16), be(20)};
}

nlohmann::json readJson(const fs::path& file) {
    std::ifstream in(file);
    return nlohmann::json::parse(in, nullptr, false);
}

} // namespace

class BattleProgram : public ::testing::TestWithParam<Device> {
protected:
    void TearDown() override {
        // The program's backend is gone once runMain returns.
        eng::Director::getInstance()->reset();
        eng::Director::getInstance()->setPlatform(nullptr);
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    fs::path dir;
};

// PLAY is released at tick 3, when the battle is built; battle frame F is program tick F + 3. The
// wipe takes 40 ticks with touches off, then the finger drags the captain up-left and across.
TEST_P(BattleProgram, DragScriptRun) {
    const Device device = GetParam();
    dir = support::freshFolder("squadrun_battle_program_" + std::to_string(device.width));
    ASSERT_FALSE(dir.empty());
    std::ostringstream script;
    script << "2 tap 320 " << device.visibleHeight * 0.8f << "\n"
           << "20 dump-state " << (dir / "wipe.json").string() << "\n"
           << "50 down 1 320 480\n"
           << "60 move 1 200 650\n"
           << "80 move 1 180 700\n"
           << "100 move 1 450 600\n"
           << "110 up 1 450 600\n"
           << "123 dump-state " << (dir / "frame120.json").string() << "\n"
           << "123 screenshot " << (dir / "frame120.png").string() << "\n";
    std::ofstream(dir / "drag.txt") << script.str();
    const std::string size = std::to_string(device.width) + "x" + std::to_string(device.height);
    std::vector<std::string> args = {"squadrun",   "--headless",
                                     "--frames",   "130",
                                     "--device",   size,
                                     "--res",      SQUADRUN_RES_DIR,
                                     "--save-dir", (dir / "save").string(),
                                     "--clock",    "1700000000",
                                     "--input",    (dir / "drag.txt").string()};
    // Earlier tests may have left the Director pointing at a backend they have destroyed.
    eng::Director::getInstance()->reset();
    eng::Director::getInstance()->setPlatform(nullptr);
    app::setStateDumpHook([](nlohmann::json& out) { GameApplication::dumpState(out); });
    std::vector<const char*> argv;
    for (const auto& a : args)
        argv.push_back(a.c_str());
    ASSERT_EQ(app::runMain(static_cast<int>(argv.size()), argv.data(),
                           [] { return std::make_unique<GameApplication>(); }),
              0);

    // During the wipe the incoming battle is the running screen and fills the dump.
    nlohmann::json wipe = readJson(dir / "wipe.json");
    EXPECT_EQ(wipe["screen"], "BattleScene");
    EXPECT_EQ(wipe["battle"]["frameCounter"], 17);

    nlohmann::json state = readJson(dir / "frame120.json");
    const nlohmann::json& battle = state["battle"];
    EXPECT_EQ(battle["frameCounter"], 120);
    EXPECT_EQ(battle["visibleSize"], nlohmann::json({640.0, static_cast<double>(device.visibleHeight)}));
    EXPECT_EQ(battle["touchTargetX"], 450);
    EXPECT_EQ(battle["touchTargetY"], 600);
    // Walking at 5 px a frame from (320, H/2), the captain has gone up-left and is heading back right.
    const float heroX = battle["hero"]["x"];
    const float heroY = battle["hero"]["y"];
    EXPECT_GT(heroY, device.visibleHeight * 0.5f);
    EXPECT_GT(heroX, 120.0f);
    EXPECT_LT(heroX, 450.0f);
    EXPECT_EQ(battle["heroFireCounter"], 90) << "counter 72 at the reload, then 18 more";
    ASSERT_EQ(battle["helicopterList"].size(), 1u);
    EXPECT_EQ(battle["helicopterList"][0]["y"], 200.0);
    EXPECT_EQ(battle["bgList"].size(), 2u);
    EXPECT_EQ(state["save"]["money"], 0);

    auto [width, height] = pngSize(dir / "frame120.png");
    EXPECT_EQ(width, static_cast<uint32_t>(device.width));
    EXPECT_EQ(height, static_cast<uint32_t>(device.height));
}

INSTANTIATE_TEST_SUITE_P(Devices, BattleProgram,
                         ::testing::Values(Device{640, 960, 960}, Device{720, 1280, 1138}),
                         [](const ::testing::TestParamInfo<Device>& param) {
                             return std::to_string(param.param.width);
                         });
