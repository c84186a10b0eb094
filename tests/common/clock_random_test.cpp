// The time of day and the random numbers behind it, in both profiles: each with its own row of
// figures.
#include "services/clock_random.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "program_runner.h"

using namespace services;

namespace {

TESTS_OF_EVERY_PROFILE(ClockAndRandom);

TEST_P(ClockAndRandom, SeedingAtNoonGivesTheStateAndTheFirstThreeNumbers) {
    struct Draws {
        std::uint32_t state;  // after seeding with 43200.0
        double numbers[3];
    };
    // clang-format off
    constexpr Draws strict  = {0x58E500,   {0.5505335, 0.5140911, 0.0906423}};  // from the start
    constexpr Draws lenient = {0x4728C000, {0.4015465, 0.0977061, 0.4856479}};  // the single's bits
    // clang-format on
    const Draws& draws = *perProfile(&strict, &lenient);
    seedRandom(43200.0);
    EXPECT_EQ(randomState(), draws.state);
    for (const double number : draws.numbers)
        EXPECT_NEAR(randomUnit(), number, 5e-8);
}

// The strict clock counts hundredths, the lenient one ticks of 65536 / 1193180 s.
TEST_P(ClockAndRandom, SecondsSinceMidnightInTheProfilesSteps) {
    const struct {
        double timeOfDay;
        float strict, lenient;
    } readings[] = {
        // clang-format off
        {43200.0,   43200.0f,  43200.0f},
        {0.0,       0.0f,      0.0f},
        {0.06,      0.06f,     0.0549254939f},   // six hundredths, one tick
        {1.0,       1.0f,      0.988658905f},    // 18 ticks
        {3723.456,  3723.45f,  3723.4541f},      // 67791 ticks
        {86399.99,  86399.99f, 86399.9453125f},  // the day's last hundredth and last tick, 1573039
        {86399.995, 86399.99f, 86399.9453125f},
        // clang-format on
    };
    for (const auto& reading : readings) {
        freshProgram(reading.timeOfDay);
        EXPECT_EQ(secondsSinceMidnight(), perProfile(reading.strict, reading.lenient))
            << reading.timeOfDay;
    }
}

}  // namespace
