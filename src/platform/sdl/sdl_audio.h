// The tone generator and the player's clock on SDL audio.
#pragma once

#include <chrono>
#include <cstdint>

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
