#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/machine.h"
#include "platform/sdl/sdl_record.h"
#include "platform/sdl/sdl_system.h"

namespace {

using Clock = SteadyClock;

constexpr int sampleRate = int(SampleClock::sampleRate);
// 10 ms a callback; SDL's disk and dummy drivers pace themselves in whole milliseconds.
constexpr int bufferSamples = 480;
const Clock::duration bufferDuration =
    std::chrono::nanoseconds(std::int64_t(bufferSamples) * 1'000'000'000 / sampleRate);
// A device that has not called back for this long has stopped; the timer takes over.
constexpr auto stallLimit = std::chrono::milliseconds(200);
// A timer thread that wakes this much after its deadline was stopped with the whole process
// (SIGSTOP, a suspended machine), the device with it: the ticks of that time are not made up,
// so that the tune goes on where it stopped; a lesser delay (a machine under load) is.
constexpr auto frozenLimit = std::chrono::milliseconds(100);
// The watchdog decides that the device stalled only after watching it for the whole stall
// limit: a watchdog that woke this late could not watch, and starts watching again.
constexpr auto lateWake = std::chrono::milliseconds(20);
// A resting player holds the device only once this much silence (100 ms) has been rendered
// after its last note: what was rendered reaches the device (and a capture file) whole, also
// where a busy machine renders slower than the clock runs, and notes close together keep it
// running.
constexpr int holdAfterSilentSamples = sampleRate / 10;
// At the end a sounding wave fades out over this many samples (2 ms), so that it does not click.
constexpr int fadeSamples = sampleRate / 500;
// The program starts without sound when the first device takes longer to open (a sound server
// that does not answer); the device joins in when it is ready.
constexpr auto firstOpenLimit = std::chrono::seconds(1);
// A moderate level: the square wave peaks at about 15 % of full scale (−16 dBFS).
constexpr double level = 5000;

// Whole player ticks in a stretch of time.
std::uint64_t ticksIn(Clock::duration span) {
    const auto nanoseconds = std::max<std::int64_t>(
        0, std::chrono::duration_cast<std::chrono::nanoseconds>(span).count());
    return machine::cyclesOfNanoseconds(std::uint64_t(nanoseconds)) / machine::cyclesPerPlayerTick;
}

Clock::time_point tickTime(Clock::time_point base, std::uint64_t ticks) {
    return base + std::chrono::nanoseconds(
                      machine::nanosecondsOfCycles(ticks * machine::cyclesPerPlayerTick));
}

void holdDevice(bool hold) {
    auto& work = sdl.sound.device;
    {
        std::lock_guard lock(work.mutex);
        work.holdDevice = hold;
    }
    work.signal.notify_all();
}

// The player ran empty at its last tick; called under the tick clock's lock.
void startResting() {
    sdl.sound.clock.playerResting = true;
    sdl.sound.clock.restingSince = Clock::now();
    sdl.sound.clock.silentSamples = 0;
}

void ticksDoneNow(std::uint64_t count) {
    auto& ticks = sdl.sound.ticks;
    {
        std::lock_guard lock(ticks.mutex);
        ticks.count += count;
    }
    ticks.done.notify_all();
}

// The correction of a band-limited step (polyBLEP) near an edge at phase 0, so that the square
// wave does not alias into audible noise at 48000 Hz.
double stepCorrection(double t, double dt) {
    if (t < dt) {
        const double x = t / dt;
        return x + x - x * x - 1;
    }
    if (t > 1 - dt) {
        const double x = (t - 1) / dt;
        return x * x + x + x + 1;
    }
    return 0;
}

double nextValue() {
    auto& wave = sdl.sound.wave;
    if (wave.playingHz <= 0 || wave.playingHz >= sampleRate / 2) return 0;
    const double dt = wave.playingHz / sampleRate;
    double value = wave.phase < 0.5 ? 1.0 : -1.0;
    value += stepCorrection(wave.phase, dt);
    value -= stepCorrection(wave.phase < 0.5 ? wave.phase + 0.5 : wave.phase - 0.5, dt);
    wave.phase += dt;
    if (wave.phase >= 1) wave.phase -= 1;
    return value * level;
}

Sint16 nextSample() {
    auto& wave = sdl.sound.wave;
    const double hz = sdl.sound.toneHz.load(std::memory_order_relaxed);
    if (hz != wave.playingHz) {
        if (wave.playingHz == 0) wave.phase = 0;  // a note from silence starts with its rising edge
        wave.playingHz = hz;
    }
    return Sint16(std::lrint(nextValue()));
}

// The end: the wave as it was, fading to silence; no tick is done any more.
void renderFade(Sint16* out, int samples) {
    int& fadeLeft = sdl.sound.wave.fadeLeft;
    for (int i = 0; i < samples; ++i) {
        out[i] = fadeLeft > 0 ? Sint16(std::lrint(nextValue() * fadeLeft / fadeSamples)) : 0;
        if (fadeLeft > 0) --fadeLeft;
    }
    sdl.sound.sounding.store(false);
    auto& fade = sdl.sound.fade;
    {
        std::lock_guard lock(fade.mutex);
        fade.done = true;
    }
    fade.rendered.notify_all();
}

// Renders the buffer, ticking the player by the sample clock on the way: a tick falls on the
// sample at which it is due, and a tone it sets sounds from that sample on.
void SDLCALL audioCallback(void*, Uint8* stream, int bytes) {
    auto* out = reinterpret_cast<Sint16*>(stream);
    const int samples = bytes / int(sizeof(Sint16));
    if (sdl.sound.stopped.load()) {
        renderFade(out, samples);
        return;
    }
    auto& clock = sdl.sound.clock;
    std::uint64_t ticks = 0;
    {
        std::lock_guard lock(clock.mutex);
        if (!clock.deviceMayTick || clock.playerResting) {
            std::memset(stream, 0, std::size_t(bytes));
            if (clock.playerResting) {
                clock.silentSamples += samples;
                if (clock.silentSamples >= holdAfterSilentSamples) holdDevice(true);
            }
            return;
        }
        clock.audioIsClock = true;  // also when the device comes back after a stall
        clock.lastCallback = Clock::now();
        const machine::PlayerTickHandler handler = sdl.sound.tickHandler.load();
        bool busy = true;
        for (int i = 0; i < samples; ++i) {
            if (clock.sampleClock.advance()) {
                busy = handler != nullptr && handler();
                ++ticks;
            }
            out[i] = nextSample();
        }
        if (!busy) startResting();
    }
    sdl.sound.sounding.store(sdl.sound.wave.playingHz > 0);
    if (ticks > 0) ticksDoneNow(ticks);
}

// Watches the device, and ticks the player by the steady clock while the device does not. It
// does the ticks that are due every 10 ms, as the audio callback does, rather than waking for
// each of the 583 ticks a second.
void timerThread() {
    pthread_setname_np(pthread_self(), "velmora-clock");  // apart in top and scripts/measure.py
    constexpr std::uint64_t ticksPerWake = 6;             // 10.3 ms
    auto& clock = sdl.sound.clock;
    const std::atomic<bool>& stopped = sdl.sound.stopped;
    std::unique_lock lock(clock.mutex);
    while (!stopped.load()) {
        if (clock.playerResting) {
            clock.wake.wait(lock, [&] { return stopped.load() || !clock.playerResting; });
            continue;
        }
        if (clock.audioIsClock) {
            // Each callback moves the deadline on: one wake-up per stall limit while it plays.
            const Clock::time_point stallAt = clock.lastCallback + stallLimit;
            if (Clock::now() < stallAt) {
                clock.wake.wait_until(lock, stallAt);
                // The device gets a whole stall limit from the end of the stop to call back.
                const Clock::time_point now = Clock::now();
                if (now - stallAt > lateWake)
                    clock.lastCallback = std::max(clock.lastCallback, now);
                continue;
            }
            // The device stopped calling back: go on from where its ticks reached, silently.
            clock.audioIsClock = false;
            clock.timerBase = clock.lastCallback + bufferDuration;
            clock.timerTicked = 0;
        }
        const Clock::time_point wake = tickTime(clock.timerBase, clock.timerTicked + ticksPerWake);
        clock.wake.wait_until(lock, wake, [&] { return stopped.load() || Clock::now() >= wake; });
        // The device called back meanwhile, or the player rested and woke again.
        if (clock.audioIsClock || clock.playerResting || stopped.load()) continue;
        const Clock::time_point now = Clock::now();
        if (now - wake > frozenLimit) clock.timerBase += now - wake;
        const machine::PlayerTickHandler handler = sdl.sound.tickHandler.load();
        std::uint64_t ticks = 0;
        bool busy = true;
        while (tickTime(clock.timerBase, clock.timerTicked + 1) <= now) {
            ++clock.timerTicked;
            ++ticks;
            busy = handler != nullptr && handler();
        }
        if (!busy) startResting();
        lock.unlock();
        if (ticks > 0) ticksDoneNow(ticks);
        lock.lock();
    }
}

SDL_AudioDeviceID openDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    SDL_AudioSpec wanted{};
    wanted.freq = sampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = bufferSamples;
    wanted.callback = audioCallback;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the device wants.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        // The driver is chosen again at the next try: a sound server may be back by then.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    {
        std::lock_guard lock(sdl.sound.clock.mutex);
        sdl.sound.clock.deviceMayTick = true;
    }
    sdl.sound.openDeviceId.store(device);
    sdl.sound.deviceMissing.store(false);
    SDL_PauseAudioDevice(device, 0);
    return device;
}

// Gives up a lost device: the timer goes on with the ticks at once, and the driver is shut
// down too, since a sound server that went away leaves SDL's connection to it dead.
void closeLostDevice(SDL_AudioDeviceID device) {
    auto& clock = sdl.sound.clock;
    {
        std::lock_guard lock(clock.mutex);
        clock.deviceMayTick = false;
        if (clock.audioIsClock) {
            clock.audioIsClock = false;
            clock.timerBase = clock.lastCallback + bufferDuration;
            clock.timerTicked = 0;
        }
    }
    sdl.sound.deviceMissing.store(true);
    sdl.sound.openDeviceId.store(0);
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void deviceThread() {
    pthread_setname_np(pthread_self(), "velmora-device");
    auto& work = sdl.sound.device;
    SDL_AudioDeviceID device = openDevice();
    bool held = false;  // this thread holds the device's lock
    std::unique_lock lock(work.mutex);
    work.firstTried = true;
    work.signal.notify_all();
    for (;;) {
        work.signal.wait(lock, [&] {
            return work.lost || (work.noteWaiting && device == 0) ||
                   (device != 0 && work.holdDevice != held);
        });
        const bool lost = std::exchange(work.lost, false);
        const bool noteWaiting = std::exchange(work.noteWaiting, false);
        const bool hold = work.holdDevice;
        lock.unlock();
        // A removal reported for a device that still plays is stale: keep it.
        if (lost && device != 0 && SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED) {
            // Closing waits for SDL's audio thread, which a held lock would keep waiting.
            if (held) SDL_UnlockAudioDevice(device);
            held = false;
            closeLostDevice(device);
            device = 0;
        }
        if (device != 0 && hold != held) {
            if (hold)
                SDL_LockAudioDevice(device);
            else
                SDL_UnlockAudioDevice(device);
            held = hold;
        }
        if (noteWaiting && device == 0) device = openDevice();
        lock.lock();
    }
}

void askForDevice() {
    auto& work = sdl.sound.device;
    {
        std::lock_guard lock(work.mutex);
        work.noteWaiting = true;
    }
    work.signal.notify_all();
}

}  // namespace

void startSound(bool withDevice) {
    const Clock::time_point now = Clock::now();
    sdl.sound.wave.fadeLeft = fadeSamples;
    {
        std::lock_guard lock(sdl.sound.clock.mutex);
        sdl.sound.clock.timerBase = now;
        sdl.sound.clock.timerTicked = 0;
    }
    std::thread(timerThread).detach();
    auto& work = sdl.sound.device;
    std::lock_guard lock(work.mutex);
    work.firstTryLimit = now + firstOpenLimit;
    if (!withDevice) {
        work.firstTried = true;  // nothing to wait for
        return;
    }
    quietenSoundLibrary();
    std::thread(deviceThread).detach();
}

void waitForFirstSoundTry() {
    auto& work = sdl.sound.device;
    std::unique_lock lock(work.mutex);
    work.signal.wait_until(lock, work.firstTryLimit, [&] { return work.firstTried; });
}

void soundDeviceRemoved(std::uint32_t device) {
    if (device == 0 || device != sdl.sound.openDeviceId.load()) return;
    auto& work = sdl.sound.device;
    {
        std::lock_guard lock(work.mutex);
        work.lost = true;
    }
    work.signal.notify_all();
}

// A sounding wave is faded out by the next callback, within one buffer; the device is then
// left to the end of the process rather than closed, which would wait for SDL to drain it.
void stopSound(std::chrono::steady_clock::time_point deadline) {
    {
        std::lock_guard lock(sdl.sound.clock.mutex);
        sdl.sound.stopped.store(true);
    }
    sdl.sound.clock.wake.notify_all();
    if (sdl.sound.openDeviceId.load() == 0 ||
        (!sdl.sound.sounding.load() && sdl.sound.toneHz.load() == 0))
        return;
    auto& fade = sdl.sound.fade;
    std::unique_lock lock(fade.mutex);
    fade.rendered.wait_until(lock, deadline, [&] { return fade.done; });
}

namespace machine {

void setPlayerTickHandler(PlayerTickHandler handler) {
    sdl.sound.tickHandler.store(handler);
}
void playerHasWork() {
    auto& clock = sdl.sound.clock;
    std::uint64_t restedTicks = 0;
    {
        std::lock_guard lock(clock.mutex);
        if (!clock.playerResting) return;
        clock.playerResting = false;
        const Clock::time_point now = Clock::now();
        restedTicks = ticksIn(now - clock.restingSince);
        // Whichever ticks next starts from now: the device gets a whole stall limit to call back.
        clock.lastCallback = now;
        clock.timerBase = now;
        clock.timerTicked = 0;
    }
    clock.wake.notify_all();
    holdDevice(false);
    if (restedTicks > 0) ticksDoneNow(restedTicks);
}
void setTone(double frequencyHz) {
    const double before = sdl.sound.toneHz.exchange(frequencyHz, std::memory_order_relaxed);
    if (frequencyHz > 0 && frequencyHz != before &&
        sdl.sound.deviceMissing.load(std::memory_order_relaxed))
        askForDevice();
}
std::uint64_t playerTickCount() {
    std::lock_guard lock(sdl.sound.ticks.mutex);
    return sdl.sound.ticks.count;
}
void waitForPlayerTick(std::uint64_t seenCount) {
    sdl.logicWaits();
    playerHasWork();  // a resting player would not tick
    auto& ticks = sdl.sound.ticks;
    std::unique_lock lock(ticks.mutex);
    ticks.done.wait(lock, [&] { return ticks.count > seenCount; });
}

}  // namespace machine
