// The lenient profile's random numbers: a 32-bit state, and numbers of its upper 31 bits.
#include <gtest/gtest.h>

#include <cstring>

#include "program_runner.h"
#include "services/clock_random.h"
#include "services/lenient_profile.h"

using namespace services;

TEST(LenientRandom, EveryNumberIsTheUpper31BitsOfTheState) {
    freshProgram(partsWith(lenientProfile));
    seedRandom(43200.0);
    for (int i = 0; i < 3; ++i) {
        const double drawn = randomUnit();
        EXPECT_EQ(drawn * 2147483648.0, double(randomState() >> 1));
    }
}

TEST(LenientRandom, NeverReachesOne) {
    freshProgram(partsWith(lenientProfile));
    // The state that precedes 0xFFFFFFFF: the largest result, 2147483647 / 2147483648.
    const std::uint32_t inverse = 0xD94FA8CDu;  // 134775813 * inverse = 1 mod 2^32
    ASSERT_EQ(134775813u * inverse, 1u);
    const std::uint32_t before = (0xFFFFFFFFu - 1u) * inverse;
    float single;
    std::memcpy(&single, &before, sizeof single);
    seedRandom(double(single));
    ASSERT_EQ(randomState(), before);
    EXPECT_EQ(randomUnit(), 2147483647.0 / 2147483648.0);
}
