#pragma once

#include "rules/GameRandom.h"

#include <cstdint>

// Sets the generator so that its `ahead`-th next draw (1 = the very next) is 2^31 - 1, which rounds to
// the fraction 1.0: the rare extra value of every trunc(k * r + 1) choice.
inline void makeDrawExactlyOne(GameRandom& generator, int ahead = 1) {
    // The multiplier is odd, so it has an inverse modulo 2^48 (Newton's iteration doubles the bits).
    uint64_t inverse = GameRandom::multiplier;
    for (int i = 0; i < 6; ++i)
        inverse = (inverse * (2 - GameRandom::multiplier * inverse)) & GameRandom::mask48;
    uint64_t state = GameRandom::mask48; // the largest state gives the largest draw
    for (int i = 0; i < ahead; ++i)
        state = (inverse * ((state - GameRandom::increment) & GameRandom::mask48)) & GameRandom::mask48;
    generator.state = state;
}

// A wall-clock second whose reseeded generator draws exactly 1.0 first (found by search; the crate test
// checks the premise).
inline constexpr int64_t kSecondDrawingOne = 1745823558;

#include "battle/BattleScene.h"

// Holds every squad gun in a reload that never ends and shells the captain, so that zombies placed by a
// test are neither shot down nor end the run by hitting him.
inline void holdFire(BattleScene& battle) {
    myHero->reloadCountdown = 1 << 30;
    myHero->isShellActive = true;
    for (size_t i = 0; i < battle.helicopterList.size(); ++i)
        battle.helicopterList.at(i)->reloadCountdown = 1 << 30;
}
