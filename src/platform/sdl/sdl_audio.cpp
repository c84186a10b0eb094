#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <dlfcn.h>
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

#include "platform/sdl/sdl_machine.h"

namespace {

using Clock = std::chrono::steady_clock;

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
// A resting player holds the device only after this much silence: what was rendered reaches
// the device (and a capture file) whole, and notes close together keep it running.
constexpr auto holdAfter = std::chrono::milliseconds(100);
// At the end a sounding wave fades out over this many samples (2 ms), so that it does not click.
constexpr int fadeSamples = sampleRate / 500;
// The program starts without sound when the first device takes longer to open (a sound server
// that does not answer); the device joins in when it is ready.
constexpr auto firstOpenLimit = std::chrono::seconds(1);
// A moderate level: the square wave peaks at about 15 % of full scale (−16 dBFS).
constexpr double level = 5000;

std::atomic<machine::PlayerTickHandler> tickHandler{nullptr};
std::atomic<double> toneHz{0};
std::atomic<bool> stopped{false};

// Condition variables here are never destroyed: a thread may still wait on one when the
// process ends, and destroying it then would block.

// Player ticks done, for waitForPlayerTick.
std::mutex tickMutex;
std::condition_variable& tickSignal = *new std::condition_variable;
std::uint64_t ticksDone = 0;

// Who ticks the player: the audio callback while the device calls back, the timer thread
// otherwise. Both tick under this lock, and the handover happens under it, so that the two
// never tick at once. A device that comes back takes the clock back at its next callback; one
// that is given up ticks no more, and the timer goes on from where its ticks reached.
std::mutex clockMutex;
bool audioIsClock = false;
bool deviceMayTick = false;
Clock::time_point lastCallback;
Clock::time_point timerBase;  // the timer counts its ticks from here
std::uint64_t timerTicked = 0;
SampleClock sampleClock;
// While the player has nothing to play, nothing ticks it: the timer waits without a deadline
// and the device is held (see the device thread), so that the process sleeps. The ticks of
// that time are counted when the player gets work again.
bool playerResting = false;
Clock::time_point restingSince;
// Wakes the timer thread early: at the end. It waits for a deadline otherwise.
std::condition_variable& clockSignal = *new std::condition_variable;

// The oscillator; only the audio callback.
double phase = 0;  // 0 to 1: the rising edge at 0, the falling edge at 1/2
double playingHz = 0;
int fadeLeft = fadeSamples;

// Whether the last buffer ended on a sounding wave; at the end, whether its fade is rendered.
std::atomic<bool> sounding{false};
std::mutex fadeMutex;
std::condition_variable& fadeSignal = *new std::condition_variable;
bool fadeRendered = false;

// Only the device thread opens and closes the device: against a sound server that stopped
// answering, both can take for ever, and nothing else may wait for that.
struct DeviceWork {
    std::mutex mutex;
    std::condition_variable& signal = *new std::condition_variable;
    bool firstTried = false;
    bool noteWaiting = false;  // a note started while there was no device
    bool lost = false;         // SDL reported the open device lost
    // Holding the device's lock keeps SDL's audio thread asleep: pausing the device would not,
    // since SDL goes on waking it every buffer to play silence. It resumes within a buffer.
    bool holdDevice = false;
};
DeviceWork& work = *new DeviceWork;
Clock::time_point firstTryLimit;  // under work.mutex
std::atomic<bool> deviceMissing{true};
std::atomic<SDL_AudioDeviceID> openDeviceId{0};

// Whole player ticks in a stretch of time, in integers: seconds and the rest apart.
std::uint64_t ticksIn(Clock::duration span) {
    const auto nanoseconds = std::uint64_t(std::max<std::int64_t>(
        0, std::chrono::duration_cast<std::chrono::nanoseconds>(span).count()));
    const std::uint64_t cycles = nanoseconds / 1'000'000'000 * machine::timerHz +
                                 nanoseconds % 1'000'000'000 * machine::timerHz / 1'000'000'000;
    return cycles / machine::cyclesPerPlayerTick;
}

void holdDevice(bool hold) {
    {
        std::lock_guard lock(work.mutex);
        work.holdDevice = hold;
    }
    work.signal.notify_all();
}

// The player ran empty at its last tick; called under clockMutex.
void startResting() {
    playerResting = true;
    restingSince = Clock::now();
}

void ticksDoneNow(std::uint64_t count) {
    {
        std::lock_guard lock(tickMutex);
        ticksDone += count;
    }
    tickSignal.notify_all();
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
    if (playingHz <= 0 || playingHz >= sampleRate / 2) return 0;
    const double dt = playingHz / sampleRate;
    double value = phase < 0.5 ? 1.0 : -1.0;
    value += stepCorrection(phase, dt);
    value -= stepCorrection(phase < 0.5 ? phase + 0.5 : phase - 0.5, dt);
    phase += dt;
    if (phase >= 1) phase -= 1;
    return value * level;
}

Sint16 nextSample() {
    const double hz = toneHz.load(std::memory_order_relaxed);
    if (hz != playingHz) {
        if (playingHz == 0) phase = 0;  // a note from silence starts with its rising edge
        playingHz = hz;
    }
    return Sint16(std::lrint(nextValue()));
}

// The end: the wave as it was, fading to silence; no tick is done any more.
void renderFade(Sint16* out, int samples) {
    for (int i = 0; i < samples; ++i) {
        out[i] = fadeLeft > 0 ? Sint16(std::lrint(nextValue() * fadeLeft / fadeSamples)) : 0;
        if (fadeLeft > 0) --fadeLeft;
    }
    sounding.store(false);
    {
        std::lock_guard lock(fadeMutex);
        fadeRendered = true;
    }
    fadeSignal.notify_all();
}

// Renders the buffer, ticking the player by the sample clock on the way: a tick falls on the
// sample at which it is due, and a tone it sets sounds from that sample on.
void SDLCALL audioCallback(void*, Uint8* stream, int bytes) {
    auto* out = reinterpret_cast<Sint16*>(stream);
    const int samples = bytes / int(sizeof(Sint16));
    if (stopped.load()) {
        renderFade(out, samples);
        return;
    }
    std::uint64_t ticks = 0;
    {
        std::lock_guard lock(clockMutex);
        if (!deviceMayTick || playerResting) {
            std::memset(stream, 0, std::size_t(bytes));
            if (playerResting && Clock::now() - restingSince >= holdAfter) holdDevice(true);
            return;
        }
        audioIsClock = true;  // also when the device comes back after a stall
        lastCallback = Clock::now();
        const machine::PlayerTickHandler handler = tickHandler.load();
        bool busy = true;
        for (int i = 0; i < samples; ++i) {
            if (sampleClock.advance()) {
                busy = handler != nullptr && handler();
                ++ticks;
            }
            out[i] = nextSample();
        }
        if (!busy) startResting();
    }
    sounding.store(playingHz > 0);
    if (ticks > 0) ticksDoneNow(ticks);
}

// Whole seconds and the rest apart, so that the nanoseconds stay within 64 bits.
Clock::time_point tickTime(Clock::time_point base, std::uint64_t ticks) {
    const std::uint64_t cycles = ticks * machine::cyclesPerPlayerTick;
    const std::uint64_t seconds = cycles / machine::timerHz;
    const std::uint64_t rest = cycles % machine::timerHz;
    return base + std::chrono::seconds(seconds) +
           std::chrono::nanoseconds(rest * 1'000'000'000 / machine::timerHz);
}

// Watches the device, and ticks the player by the steady clock while the device does not. It
// does the ticks that are due every 10 ms, as the audio callback does, rather than waking for
// each of the 583 ticks a second.
void timerThread() {
    pthread_setname_np(pthread_self(), "velmora-clock");  // apart in top and scripts/measure.py
    constexpr std::uint64_t ticksPerWake = 6;             // 10.3 ms
    std::unique_lock lock(clockMutex);
    while (!stopped.load()) {
        if (playerResting) {
            clockSignal.wait(lock, [] { return stopped.load() || !playerResting; });
            continue;
        }
        if (audioIsClock) {
            // Each callback moves the deadline on: one wake-up per stall limit while it plays.
            const Clock::time_point stallAt = lastCallback + stallLimit;
            if (Clock::now() < stallAt) {
                clockSignal.wait_until(lock, stallAt);
                // The device gets a whole stall limit from the end of the stop to call back.
                const Clock::time_point now = Clock::now();
                if (now - stallAt > lateWake) lastCallback = std::max(lastCallback, now);
                continue;
            }
            // The device stopped calling back: go on from where its ticks reached, silently.
            audioIsClock = false;
            timerBase = lastCallback + bufferDuration;
            timerTicked = 0;
        }
        const Clock::time_point wake = tickTime(timerBase, timerTicked + ticksPerWake);
        clockSignal.wait_until(lock, wake, [&] { return stopped.load() || Clock::now() >= wake; });
        // The device called back meanwhile, or the player rested and woke again.
        if (audioIsClock || playerResting || stopped.load()) continue;
        const Clock::time_point now = Clock::now();
        if (now - wake > frozenLimit) timerBase += now - wake;
        const machine::PlayerTickHandler handler = tickHandler.load();
        std::uint64_t ticks = 0;
        bool busy = true;
        while (tickTime(timerBase, timerTicked + 1) <= now) {
            ++timerTicked;
            ++ticks;
            busy = handler != nullptr && handler();
        }
        if (!busy) startResting();
        lock.unlock();
        if (ticks > 0) ticksDoneNow(ticks);
        lock.lock();
    }
}

// ALSA reports each failed open on standard error, several lines a time; without a sound card
// every note would add them. Without a device the program is silent and says nothing.
void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void quietenAlsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    // Through dlsym: SDL brings ALSA in when its build has it, and then only.
    if (void* set = dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler"))
        reinterpret_cast<SetHandler>(set)(ignoreAlsaMessage);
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
        std::lock_guard lock(clockMutex);
        deviceMayTick = true;
    }
    openDeviceId.store(device);
    deviceMissing.store(false);
    SDL_PauseAudioDevice(device, 0);
    return device;
}

// Gives up a lost device: the timer goes on with the ticks at once, and the driver is shut
// down too, since a sound server that went away leaves SDL's connection to it dead.
void closeLostDevice(SDL_AudioDeviceID device) {
    {
        std::lock_guard lock(clockMutex);
        deviceMayTick = false;
        if (audioIsClock) {
            audioIsClock = false;
            timerBase = lastCallback + bufferDuration;
            timerTicked = 0;
        }
    }
    deviceMissing.store(true);
    openDeviceId.store(0);
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void deviceThread() {
    pthread_setname_np(pthread_self(), "velmora-device");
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
    {
        std::lock_guard lock(work.mutex);
        work.noteWaiting = true;
    }
    work.signal.notify_all();
}

}  // namespace

void startSound(bool withDevice) {
    const Clock::time_point now = Clock::now();
    {
        std::lock_guard lock(clockMutex);
        timerBase = now;
        timerTicked = 0;
    }
    std::thread(timerThread).detach();
    std::lock_guard lock(work.mutex);
    firstTryLimit = now + firstOpenLimit;
    if (!withDevice) {
        work.firstTried = true;  // nothing to wait for
        return;
    }
    quietenAlsa();
    std::thread(deviceThread).detach();
}

void waitForFirstSoundTry() {
    std::unique_lock lock(work.mutex);
    work.signal.wait_until(lock, firstTryLimit, [] { return work.firstTried; });
}

void soundDeviceRemoved(std::uint32_t device) {
    if (device == 0 || device != openDeviceId.load()) return;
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
        std::lock_guard lock(clockMutex);
        stopped.store(true);
    }
    clockSignal.notify_all();
    if (openDeviceId.load() == 0 || (!sounding.load() && toneHz.load() == 0)) return;
    std::unique_lock lock(fadeMutex);
    fadeSignal.wait_until(lock, deadline, [] { return fadeRendered; });
}

namespace machine {

void setPlayerTickHandler(PlayerTickHandler handler) {
    tickHandler.store(handler);
}
void playerHasWork() {
    std::uint64_t restedTicks = 0;
    {
        std::lock_guard lock(clockMutex);
        if (!playerResting) return;
        playerResting = false;
        const Clock::time_point now = Clock::now();
        restedTicks = ticksIn(now - restingSince);
        // Whichever ticks next starts from now: the device gets a whole stall limit to call back.
        lastCallback = now;
        timerBase = now;
        timerTicked = 0;
    }
    clockSignal.notify_all();
    holdDevice(false);
    if (restedTicks > 0) ticksDoneNow(restedTicks);
}
void setTone(double frequencyHz) {
    const double before = toneHz.exchange(frequencyHz, std::memory_order_relaxed);
    if (frequencyHz > 0 && frequencyHz != before && deviceMissing.load(std::memory_order_relaxed))
        askForDevice();
}
std::uint64_t playerTickCount() {
    std::lock_guard lock(tickMutex);
    return ticksDone;
}
void waitForPlayerTick(std::uint64_t seenCount) {
    logicWaits();
    playerHasWork();  // a resting player would not tick
    std::unique_lock lock(tickMutex);
    tickSignal.wait(lock, [seenCount] { return ticksDone > seenCount; });
}

}  // namespace machine
