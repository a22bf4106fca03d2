#include "shell/ScreenPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;

// Every picture the game ships is on the list of a screen that shows it, so the screens before it decode
// it ahead; every name on the lists is a picture the game ships, in every art set.
TEST(ScreenPictures, TheListsNameEveryPictureTheScreensShowAndNothingElse) {
    std::set<std::string> listed;
    for (const auto& list : {menuPictures(), shopPictures(), battlePictures()})
        listed.insert(list.begin(), list.end());
    std::set<std::string> shipped;
    const fs::path res = SQUADRUN_RES_DIR;
    for (auto it = fs::recursive_directory_iterator(res); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = it->path().lexically_relative(res).generic_string();
        // The denser art sets repeat the base set's names; the desktop's icons are no screen's.
        if (it->is_directory() && (rel == "2x" || rel == "3x" || rel == "icons")) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (ext == ".png" || ext == ".jpg") shipped.insert(rel);
    }
    for (const std::string& name : shipped)
        EXPECT_TRUE(listed.count(name)) << name << " is shown by no screen's list";
    for (const std::string& name : listed)
        EXPECT_TRUE(shipped.count(name)) << name << " is listed but not shipped";
}

// What each screen keeps ready: the first frame of every screen it leads to.
TEST(ScreenPictures, EachStageKeepsTheFirstFrameOfTheScreensItLeadsTo) {
    auto has = [](ScreenStage stage, const std::string& name) {
        const auto list = picturesAhead(stage);
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    EXPECT_TRUE(has(ScreenStage::Menu, "bg_1.jpg")) << "PLAY";
    EXPECT_TRUE(has(ScreenStage::Menu, "upgradeui/banner_1.png")) << "UPGRADE";
    EXPECT_TRUE(has(ScreenStage::Menu, "upgradeui/achievement_23.png")) << "ACHIEVEMENT";
    EXPECT_FALSE(has(ScreenStage::Menu, "zombie3.png")) << "decoded when the battle starts";
    EXPECT_TRUE(has(ScreenStage::Shop, "upgradeui/mainbg.png")) << "BACK";
    EXPECT_TRUE(has(ScreenStage::Battle, "pasue_bg.png"));
    EXPECT_TRUE(has(ScreenStage::Battle, "zombie3.png"));
    EXPECT_FALSE(has(ScreenStage::Battle, "upgradeui/mainbg.png"));
    EXPECT_FALSE(has(ScreenStage::Battle, "tool_effect_3.png")) << "asked for when its crate appears";
    EXPECT_TRUE(has(ScreenStage::BattleLeaving, "upgradeui/mainbg.png")) << "QUIT and UPGRADE";
    EXPECT_TRUE(has(ScreenStage::BattleLeaving, "zombie3.png")) << "RESUME and RETRY";
}
