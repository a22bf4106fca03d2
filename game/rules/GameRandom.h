#pragma once

#include <cstdint>

// The battle's random generator: a 48-bit linear congruential generator with the constants of the C
// library's lrand48/srand48, written out here so that a seed gives the platform's numbers on every
// system and tests can seed and read it directly.
class GameRandom {
public:
    static constexpr uint64_t multiplier = 0x5DEECE66DULL;
    static constexpr uint64_t increment = 0xBULL;
    static constexpr uint64_t mask48 = (1ULL << 48) - 1;

    // Seeds as srand48 does: the seed's low 32 bits become the state's high 32 bits, the low 16 bits are
    // 0x330E.
    void seed(int64_t value) { state = ((static_cast<uint64_t>(value) & 0xFFFFFFFFULL) << 16) | 0x330EULL; }

    // The next draw as lrand48 gives it: bits 47..17 of the new state, 0 to 2^31 - 1.
    int32_t next() {
        state = (multiplier * state + increment) & mask48;
        return static_cast<int32_t>(state >> 17);
    }

    // r = draw / 2^31 rounded to a float; the rounding can make it exactly 1.0.
    float fraction() { return static_cast<float>(static_cast<double>(next()) / 2147483648.0); }

    uint64_t state = 0x330EULL;
};

// The one generator of the process, seeded at every battle set-up and before every tool-crate draw.
GameRandom& gameRandom();

// A fresh random fraction r from the process generator.
inline float randomFraction() {
    return gameRandom().fraction();
}
