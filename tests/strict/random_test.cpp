// The strict profile's random numbers: a 24-bit state, and numbers that are the state over 2^24.
#include <gtest/gtest.h>

#include "program_runner.h"
#include "services/clock_random.h"
#include "services/strict_profile.h"

using namespace services;

TEST(StrictRandom, FirstNumbersFromTheStartingState) {
    freshProgram(partsWith(strictProfile));
    EXPECT_EQ(randomState(), 0x050000u);
    // The tolerance is half a unit in the seventh decimal, just under one step of the state
    // (2^-24, about 5.96e-8).
    EXPECT_NEAR(randomUnit(), 0.7055475, 5e-8);
    EXPECT_NEAR(randomUnit(), 0.5334240, 5e-8);
    EXPECT_NEAR(randomUnit(), 0.5795186, 5e-8);
}

TEST(StrictRandom, EveryNumberIsTheStateOver2To24ExactInSinglePrecision) {
    freshProgram(partsWith(strictProfile));
    seedRandom(43200.0);
    for (int i = 0; i < 3; ++i) {
        const double drawn = randomUnit();
        EXPECT_EQ(drawn, double(float(drawn)));
        // Dividing by 2^24 is exact in binary, so no tolerance is needed. The state is read after
        // the draw.
        EXPECT_EQ(drawn * 16777216, double(randomState()));
    }
}

TEST(StrictRandom, SeedingKeepsTheLowByteOfTheState) {
    freshProgram(partsWith(strictProfile));
    // The starting state ends in a zero byte; without this draw, a seeding that cleared the byte
    // would pass too.
    randomUnit();
    const std::uint32_t low = randomState() & 0xFF;
    seedRandom(43200.0);
    EXPECT_EQ(randomState(), 0x58E500u | low);
}
