// The product's player tick on the audio sample clock: 48000 × 2048 / 1193182 samples a tick,
// kept with an exact fractional accumulator, so that no drift builds up.
#include "platform/sdl/sample_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include "platform/machine.h"

TEST(SampleClock, NoDriftOver60SecondsOfSound) {
    constexpr std::int64_t rate = SampleClock::sampleRate;
    constexpr std::int64_t timerHz = machine::timerHz;
    constexpr std::int64_t cyclesPerTick = machine::cyclesPerPlayerTick;
    SampleClock clock;
    const std::int64_t samples = 60 * rate;
    std::int64_t ticks = 0;
    // How late a tick's sample is against its ideal time, in units of 1 / timerHz sample.
    std::int64_t earliest = 0, latest = 0;
    for (std::int64_t sample = 1; sample <= samples; ++sample) {
        if (!clock.advance()) continue;
        ++ticks;
        // Tick n is due at sample n × 2048 × 48000 / 1193182; it falls on the first sample at or
        // after that.
        const std::int64_t late = sample * timerHz - ticks * cyclesPerTick * rate;
        if (late < earliest) earliest = late;
        if (late > latest) latest = late;
    }
    // 60 s are 34956.5 player ticks: 34956 of them have fallen, each on the first sample at or
    // after its ideal time, never a whole sample late, and not more so at the end.
    EXPECT_EQ(ticks, 34956);
    EXPECT_GE(earliest, 0);
    EXPECT_LT(latest, timerHz);
    // Less than one tick period behind at 60 s.
    EXPECT_LT(60 * timerHz - ticks * cyclesPerTick, cyclesPerTick);
    std::printf("60 s of sound: %lld ticks, each at most %.2f us after its ideal time\n",
                static_cast<long long>(ticks), double(latest) / double(timerHz) * 1e6 / rate);
}
