// The product's player tick on the audio sample clock: 48000 × 2048 / 1193182 samples a tick,
// kept with an exact fractional accumulator, so that no drift builds up.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include "platform/sdl/sdl_audio.h"

TEST(SampleClock, NoDriftOver60SecondsOfSound) {
    SampleClock clock;
    const std::uint64_t samples = 60 * SampleClock::sampleRate;
    std::uint64_t ticks = 0;
    long double worstLead = 0, worstLag = 0;  // the tick's sample against its ideal time
    for (std::uint64_t sample = 1; sample <= samples; ++sample) {
        if (!clock.advance()) continue;
        ++ticks;
        // Tick n is due at n × 2048 / 1193182 s; it falls on the first sample at or after that.
        const long double ideal = static_cast<long double>(ticks) * 2048 * 48000 / 1193182;
        const long double late = static_cast<long double>(sample) - ideal;
        if (late < worstLead) worstLead = late;
        if (late > worstLag) worstLag = late;
    }
    // 60 s are 34956.5 player ticks: 34956 of them have fallen, each on the first sample at or
    // after its ideal time, never a whole sample late, and not more so at the end.
    EXPECT_EQ(ticks, 34956u);
    EXPECT_GE(worstLead, 0.0L);
    EXPECT_LT(worstLag, 1.0L);
    const long double atEnd = static_cast<long double>(ticks) * 2048 / 1193182;
    EXPECT_LT(60.0L - atEnd, 2048.0L / 1193182);  // less than one tick period behind at 60 s
    std::printf(
        "60 s of sound: %llu ticks, each %.6Lf to %.6Lf samples (at most %.2Lf us) after "
        "its ideal time\n",
        static_cast<unsigned long long>(ticks), worstLead, worstLag,
        worstLag * 1e6L / SampleClock::sampleRate);
}
