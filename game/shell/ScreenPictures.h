#pragma once

#include <string>
#include <vector>

// What each screen draws, by the names the screens ask for. The screen that runs keeps ready (decoded
// ahead, kept while nothing shows them) what it may still show and what the screens it leads to show
// first; everything else is decoded when first shown and released once no screen holds it.
enum class ScreenStage {
    Menu,         // the main menu: the battle's and the shop's first frame, the achievements page
    Shop,         // the upgrade shop: the menu's first frame
    Battle,       // a running battle: everything it may spawn, and its pause and results panels
    BattleLeaving // a pause or results panel over the battle: also the menu's and the shop's first frame
};

/// The pictures to keep ready while `stage` runs, the most urgent first.
std::vector<std::string> picturesAhead(ScreenStage stage);

/// Every picture each screen may show, for the tests: the menu with its achievements page, the shop
/// with every tab, the battle with everything it spawns and its panels.
std::vector<std::string> menuPictures();
std::vector<std::string> shopPictures();
std::vector<std::string> battlePictures();
