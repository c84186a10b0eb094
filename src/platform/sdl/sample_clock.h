// The player's tick on the sound device's sample clock.
#pragma once

#include <cstdint>

#include "platform/machine.h"

// 48000 × 2048 / 1193182 ≈ 82.39 samples per tick, counted exactly in whole units of
// 1 / (1193182 × 48000) second, so that no drift builds up.
struct SampleClock {
    static constexpr std::uint64_t sampleRate = 48000;
    static constexpr std::uint64_t perSample = machine::timerHz;  // a sample, in those units
    static constexpr std::uint64_t perTick = machine::cyclesPerPlayerTick * sampleRate;

    std::uint64_t accumulator = 0;  // always below perTick

    // One sample later; true when a player tick falls on this sample.
    bool advance() {
        accumulator += perSample;
        if (accumulator < perTick) return false;
        accumulator -= perTick;
        return true;
    }
};
