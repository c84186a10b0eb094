#include <gtest/gtest.h>

#include "program_runner.h"
#include "services/clock_random.h"
#include "services/context.h"
#include "services/strict_profile.h"

using namespace services;

TEST(StrictRandom, FirstNumbersFromTheStartingStateAndAfterSeedingAtNoon) {
    freshProgram(partsWith(strictProfile));
    EXPECT_EQ(randomState(), 0x050000u);
    EXPECT_NEAR(randomUnit(), 0.7055475, 5e-8);
    EXPECT_NEAR(randomUnit(), 0.5334240, 5e-8);
    EXPECT_NEAR(randomUnit(), 0.5795186, 5e-8);

    freshProgram(partsWith(strictProfile));
    seedRandom(43200.0);
    EXPECT_EQ(randomState(), 0x58E500u);
    const double expected[] = {0.5505335, 0.5140911, 0.0906423};
    for (const double value : expected) {
        const double drawn = randomUnit();
        EXPECT_NEAR(drawn, value, 5e-8);
        EXPECT_EQ(drawn, double(float(drawn)));  // exact in single precision
        EXPECT_EQ(drawn * 16777216, double(randomState()));
    }
}

TEST(StrictRandom, SeedingKeepsTheLowByteOfTheState) {
    freshProgram(partsWith(strictProfile));
    randomUnit();
    const std::uint32_t low = randomState() & 0xFF;
    seedRandom(43200.0);
    EXPECT_EQ(randomState(), 0x58E500u | low);
}

TEST(StrictClock, SecondsSinceMidnightCountsHundredths) {
    const struct {
        double timeOfDay;
        float expected;
    } cases[] = {{43200.0, 43200.0f}, {0.0, 0.0f}, {86399.995, 86399.99f}, {3723.456, 3723.45f}};
    for (const auto& c : cases) {
        freshProgram(partsWith(strictProfile), c.timeOfDay);
        EXPECT_EQ(secondsSinceMidnight(), c.expected) << c.timeOfDay;
    }
}
