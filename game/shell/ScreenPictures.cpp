#include "shell/ScreenPictures.h"

#include "menus/FirstPage.h"

#include <initializer_list>

namespace {

void add(std::vector<std::string>& to, std::initializer_list<const char*> names) {
    for (const char* n : names)
        to.emplace_back(n);
}

// addNumbered(to, "tool_", 1, 6) adds tool_1.png .. tool_6.png.
void addNumbered(std::vector<std::string>& to, const std::string& prefix, int first, int last,
                 const std::string& suffix = ".png") {
    for (int i = first; i <= last; ++i)
        to.push_back(prefix + std::to_string(i) + suffix);
}

// The menu as it opens.
void menuFirstFrame(std::vector<std::string>& to) {
    add(to, {"upgradeui/mainbg.png", "upgradeui/btn_1.png", "first_page_icon_bg.png", "icon_coin_big.png"});
}

void achievementsPage(std::vector<std::string>& to) {
    add(to, {"upgradeui/bg_in_1.png"});
    addNumbered(to, "upgradeui/achievement_", 1, FirstPage::kAchievementCount);
}

// The shop as it opens, on its first tab, then the other tabs' icons.
void shopFirstFrame(std::vector<std::string>& to) {
    add(to, {"upgradeui/mainbg.png", "upgradeui/bg_in_1.png", "upgradeui/banner_1.png", "upgradeui/btn_1.png",
             "upgradeui/btn_left.png", "upgradeui/btn_upgrade.png", "upgradeui/mid_btn.png",
             "upgradeui/mid_btn_2.png", "upgradeui/right_btn.png", "coin_icon.png"});
    addNumbered(to, "upgradeui/icon_tool_", 1, 6);
}

void shopOtherTabs(std::vector<std::string>& to) {
    addNumbered(to, "upgradeui/icon_support_", 1, 5);
    addNumbered(to, "upgradeui/icon_role_", 1, 5);
    addNumbered(to, "upgradeui/icon_hero_", 1, 5);
}

// The battle's set-up: the field, the captain, the first helicopter and the heads-up display.
void battleFirstFrame(std::vector<std::string>& to) {
    add(to, {"bg_1.jpg", "man1_move.png", "helicopter.png", "emptySprite.png", "shadow.png",
             "role_icon_bg.png", "role_icon_1.png", "role_life_bg.png", "role_life_icon.png", "squad_1.png",
             "tool_timer_front.png", "tool_1.png", "btn_special_front.png", "btn_special_1.png",
             "coin_icon.png", "star_icon.png", "btn_pasue.png", "right_banner.png", "head_icon_right.png"});
}

// What a battle spawns as it goes: the pause panel first (it can be asked for at once), then the field in
// about the order it arrives.
void battleLater(std::vector<std::string>& to) {
    add(to, {"endbg.png", "btn_normol_bg.png", "pasue_bg.png", "pasue_top_banner.png", "fire_1.png"});
    addNumbered(to, "bullet_", 1, 6);
    add(to, {"box_1.png", "oildrum_1.png", "zombie1_move.png", "zombie1_attack.png", "zombie1_falldown.png",
             "zombie2.png", "zombie3.png"});
    addNumbered(to, "zombie_bullet", 1, 3);
    add(to, {"soldier_hited.png", "hitTank_explotion.png", "hitTank_explotion1.png", "box_explot.png",
             "box_broken.png", "oildrum_broken.png", "gold.png", "star.png", "effect_109.png"});
    addNumbered(to, "tool_", 2, 6);
    addNumbered(to, "box_tool_", 1, 5);
    add(to, {"survivor1_wait.png", "squad_2.png", "squad_3.png"});
    for (int i = 1; i <= 5; ++i)
        to.push_back("survivor" + std::to_string(i) + "_move.png");
    addNumbered(to, "survivor_icon_", 1, 5);
    add(to, {"plane1_boom.png", "plane_shadow.png", "plan1_boom_shadow.png", "end_result_bg.png",
             "end_result_top_banner.png"});
}

// Asked for by the battle when a tool crate of that kind appears (it is shown when the crate is taken).
void battleOnCue(std::vector<std::string>& to) {
    addNumbered(to, "tool_effect_", 1, 5);
}

} // namespace

std::vector<std::string> picturesAhead(ScreenStage stage) {
    std::vector<std::string> names;
    switch (stage) {
    case ScreenStage::Menu:
        battleFirstFrame(names);
        shopFirstFrame(names);
        achievementsPage(names);
        shopOtherTabs(names);
        break;
    case ScreenStage::Shop:
        shopOtherTabs(names);
        menuFirstFrame(names);
        break;
    case ScreenStage::Battle:
        battleLater(names);
        break;
    case ScreenStage::BattleLeaving:
        battleLater(names);
        menuFirstFrame(names);
        shopFirstFrame(names);
        break;
    }
    return names;
}

std::vector<std::string> menuPictures() {
    std::vector<std::string> names;
    menuFirstFrame(names);
    achievementsPage(names);
    return names;
}

std::vector<std::string> shopPictures() {
    std::vector<std::string> names;
    shopFirstFrame(names);
    shopOtherTabs(names);
    return names;
}

std::vector<std::string> battlePictures() {
    std::vector<std::string> names;
    battleFirstFrame(names);
    battleLater(names);
    battleOnCue(names);
    return names;
}
