// The strict profile's scale: octave 6 in hertz, lower octaves halved and rounded, and the
// timer divisors of those frequencies.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/machine.h"
#include "services/strict_profile.h"

using namespace services;

TEST(StrictScale, OctaveSixHalvedAndRounded) {
    EXPECT_EQ(strict::noteHertz(4, 0), 1047u);  // 1046.5, halves upwards
    EXPECT_EQ(strict::noteHertz(4, 9), 1760u);  // A
    EXPECT_EQ(strict::noteHertz(4, 2), 1175u);  // the beep's D
    EXPECT_EQ(strict::noteHertz(6, 11), 7902u);
    EXPECT_EQ(strict::noteHertz(0, 0), 65u);  // 4186 / 64 = 65.4
    const std::uint32_t octave3[] = {523, 554, 587, 622, 659};
    for (int semitone = 0; semitone < 5; ++semitone)
        EXPECT_EQ(strict::noteHertz(3, semitone), octave3[semitone]) << semitone;
    // The divisors of the PC's tone generator.
    EXPECT_EQ(machine::nominalTimerHz / strict::noteHertz(3, 0), 2281u);
    EXPECT_EQ(machine::nominalTimerHz / strict::noteHertz(4, 2), 1015u);
}
