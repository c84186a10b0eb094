// The tone generator and the player's clock on SDL audio.
#pragma once

#include <cstdint>

#include "platform/machine.h"

// Opens the sound device once: 48000 Hz, mono, signed 16 bit. The audio callback ticks the
// player by the sample clock. Without a device, or while the device stops calling back, a
// timer thread ticks the player instead, so that timing holds and the program is silent.
void startSound();
// Silences the sound at once, before the program exits.
void stopSound();

// The player's tick on the sample clock: 48000 × 2048 / 1193182 ≈ 82.39 samples per tick,
// counted exactly in whole units of 1 / (1193182 × 48000) second, so that no drift builds up.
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
