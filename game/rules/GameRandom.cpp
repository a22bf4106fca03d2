/*
 * Gives all callers one generator, so each draw advances a shared sequence.
 */
#include "rules/GameRandom.h"

GameRandom& gameRandom() {
    static GameRandom generator;
    return generator;
}
