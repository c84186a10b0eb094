// The lenient profile's scale: timer divisors, octave 0 halved and rounded down for each octave
// above it, never below 36.
#include <gtest/gtest.h>

#include <cstdint>

#include "services/lenient_profile.h"
#include "tone_log.h"

using namespace services;

TEST(LenientScale, TimerDivisorsOfEveryOctave) {
    const struct {
        int octave;
        std::uint32_t divisors[12];  // C, C sharp, D, ... B
    } octaves[] = {
        // clang-format off
        {0, {18078, 17016, 16070, 15225, 14463, 13559, 12761, 12052, 11418, 10847, 10220, 9642}},
        {3, { 2259,  2127,  2008,  1903,  1807,  1694,  1595,  1506,  1427,  1355,  1277, 1205}},
        {4, { 1129,  1063,  1004,   951,   903,   847,   797,   753,   713,   677,   638,  602}},
        {6, {  282,   265,   251,   237,   225,   211,   199,   188,   178,   169,   159,  150}},
        // Never below 36, which only octaves beyond the notation's 6 would reach.
        {9, {   36,    36,    36,    36,    36,    36,    36,    36,    36,    36,    36,   36}},
        // clang-format on
    };
    for (const auto& row : octaves)
        for (int semitone = 0; semitone < 12; ++semitone)
            EXPECT_EQ(lenient::noteDivisor(row.octave, semitone), row.divisors[semitone])
                << "octave " << row.octave << ", semitone " << semitone;
    EXPECT_EQ(lenient::noteDivisor(12, 0), 36u);
    // The frequencies the divisors stand for.
    EXPECT_NEAR(toneOfDivisor(lenient::noteDivisor(3, 9)), 880.6, 0.05);   // A
    EXPECT_NEAR(toneOfDivisor(lenient::noteDivisor(3, 0)), 528.2, 0.05);   // C
    EXPECT_NEAR(toneOfDivisor(lenient::noteDivisor(4, 2)), 1188.4, 0.05);  // the beep's D
}
