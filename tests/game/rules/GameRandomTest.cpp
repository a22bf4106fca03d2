#include "rules/GameRandom.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The generator must give the platform's lrand48 sequence for the same srand48 seed, including seeds
// whose high bits srand48 drops.
TEST(GameRandom, MatchesThePlatformSequence) {
    // long long: the platform's long is 32 bits on some targets (wasm32), where srand48 sees the low 32
    // bits that it keeps anyway.
    for (long long seed : {0LL, 1LL, 1700000000LL, 2147483647LL, -1LL, 0x1234567890LL}) {
        GameRandom random;
        random.seed(seed);
        srand48(static_cast<long>(seed));
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(random.next(), lrand48()) << "seed " << seed << " draw " << i;
    }
}

TEST(GameRandom, FractionIsTheDrawOverTwoToThe31RoundedToFloat) {
    GameRandom random;
    random.seed(42);
    GameRandom copy = random;
    for (int i = 0; i < 100; ++i) {
        int32_t draw = copy.next();
        EXPECT_EQ(random.fraction(), static_cast<float>(draw / 2147483648.0));
    }
    // A state whose next draw is 2^31 - 1: the fraction rounds up to exactly 1.0.
    random.state = 0x817BB27B1744ULL;
    EXPECT_EQ(random.fraction(), 1.0f);
}
