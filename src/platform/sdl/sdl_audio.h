// The tone generator and the player's clock on SDL audio.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/machine.h"

// Opens the sound device: 48000 Hz, mono, signed 16 bit. The audio callback ticks the player by
// the sample clock. Without a device, or while the device stops calling back, a timer thread
// ticks the player instead, so that timing holds and the program is silent. A device that SDL
// reports lost is closed; while there is none, every note that starts tries to open one again,
// on a thread of its own, so that the sound comes back with its server without a wait.
// Without a device (--mute) the timer alone ticks the player, and no device is ever opened.
// The first try to open the device runs on its own thread: see waitForFirstSoundTry.
void startSound(bool withDevice);
// Waits until the first try to open the device has ended, a second after startSound at most
// (a sound server that does not answer): what is timed from then plays with the device.
void waitForFirstSoundTry();
// SDL reported this audio device lost (SDL_AUDIODEVICEREMOVED: an SDL_AudioDeviceID).
void soundDeviceRemoved(std::uint32_t device);
// Silences the sound: a sounding wave fades out within one buffer, waited for until the deadline
// at most. The device is left to the end of the process, which spares the wait for its drain.
void stopSound(std::chrono::steady_clock::time_point deadline);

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
