#include "battle/BattleScene.h"

namespace {

// Places 0..7 of each formation: even places on the captain's left, odd on his right.
constexpr FormationPlace formations[3][8] = {
    // A wedge opening behind the captain.
    {{-50, -50, 167},
     {50, -50, 167},
     {-80, -80, 168},
     {80, -80, 168},
     {-110, -100, 169},
     {110, -100, 169},
     {-130, -130, 170},
     {130, -130, 170}},
    // Two files behind him.
    {{-30, -50, 167},
     {30, -50, 167},
     {-30, -100, 168},
     {30, -100, 168},
     {-30, -150, 169},
     {30, -150, 169},
     {-30, -200, 170},
     {30, -200, 170}},
    // Two files ahead of him, drawn under him.
    {{-30, 50, 163},
     {30, 50, 163},
     {-30, 100, 162},
     {30, 100, 162},
     {-30, 150, 161},
     {30, 150, 161},
     {-30, 200, 160},
     {30, 200, 160}},
};

} // namespace

bool formationPlace(int formation, int k, FormationPlace& place) {
    if (formation < 1 || formation > 3 || k < 0 || k > 7) return false;
    place = formations[formation - 1][k];
    return true;
}

void BattleScene::btnChangeSquadeCallback(eng::Ref*, eng::Button::TouchEventType type) {
    if (type != eng::Button::TouchEventType::ENDED) return;
    const char* picture = nullptr;
    switch (squadFormation) {
    case 1:
        squadFormation = 2;
        picture = "squad_2.png";
        break;
    case 2:
        squadFormation = 3;
        picture = "squad_3.png";
        break;
    case 3:
        squadFormation = 1;
        picture = "squad_1.png";
        break;
    default:
        return;
    }
    playEffect("sound/manjoin.mp3");
    squadButton->loadTextureNormal(picture);
}

void BattleScene::lifeRefresh() {
    const int life = myHero->life;
    if (life == 0) {
        // The run ends first, then the bar empties.
        AddEndUi();
        for (eng::Sprite* segment : lifeSegments)
            segment->setVisible(false);
        return;
    }
    if (life < 1 || life > 8) return;
    for (size_t i = 0; i < lifeSegments.size(); ++i)
        lifeSegments[i]->setVisible(static_cast<int>(i) < life);
}
