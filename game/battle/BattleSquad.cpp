#include "battle/BattleScene.h"

namespace {

struct Offset {
    float dx;
    float dy;
};

// Places 0..7 of each formation: even places on the captain's left, odd on his right; places 2r and
// 2r + 1 make row r, the nearest row first.
constexpr Offset formations[3][8] = {
    // A wedge opening behind the captain.
    {{-50, -50}, {50, -50}, {-80, -80}, {80, -80}, {-110, -100}, {110, -100}, {-130, -130}, {130, -130}},
    // Two files behind him.
    {{-30, -50}, {30, -50}, {-30, -100}, {30, -100}, {-30, -150}, {30, -150}, {-30, -200}, {30, -200}},
    // Two files ahead of him.
    {{-30, 50}, {30, 50}, {-30, 100}, {30, 100}, {-30, 150}, {30, 150}, {-30, 200}, {30, 200}},
};

// Rows behind the captain draw over him, each row over the one in front of it. Rows ahead draw under
// him: the nearest three below his z-order, each farther row one lower.
constexpr int kFirstRowBehindZ = BattleZ::Squad + 1;
constexpr int kFirstRowAheadZ = BattleZ::Squad - 3;

} // namespace

bool formationPlace(int formation, int k, FormationPlace& place) {
    if (formation < 1 || formation > 3 || k < 0 || k > 7) return false;
    const Offset& offset = formations[formation - 1][k];
    const int row = k / 2;
    place.dx = offset.dx;
    place.dy = offset.dy;
    place.z = offset.dy < 0 ? kFirstRowBehindZ + row : kFirstRowAheadZ - row;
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
