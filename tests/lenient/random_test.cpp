#include <gtest/gtest.h>

#include <cstring>

#include "program_runner.h"
#include "services/clock_random.h"
#include "services/context.h"
#include "services/lenient_profile.h"

using namespace services;

TEST(LenientRandom, SeedingTakesTheBitsOfTheSingleAndDrawsThirtyOneBitNumbers) {
    freshProgram(partsWith(lenientProfile));
    seedRandom(43200.0);
    EXPECT_EQ(randomState(), 0x4728C000u);
    const double expected[] = {0.4015465, 0.0977061, 0.4856479};
    for (const double value : expected) {
        const double drawn = randomUnit();
        EXPECT_NEAR(drawn, value, 5e-8);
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

TEST(LenientClock, SecondsSinceMidnightCountsClockTicks) {
    const struct {
        double timeOfDay;
        float expected;
    } cases[] = {
        {43200.0, 43200.0f},
        {0.0, 0.0f},
        {0.06, 0.05492549f},         // one tick
        {86399.99, 86399.9453125f},  // the last tick of the day, 1573039
    };
    for (const auto& c : cases) {
        freshProgram(partsWith(lenientProfile), c.timeOfDay);
        EXPECT_NEAR(secondsSinceMidnight(), c.expected, 1e-3) << c.timeOfDay;
    }
    freshProgram(partsWith(lenientProfile), 43200.0);
    EXPECT_EQ(secondsSinceMidnight(), 43200.0f);
}
