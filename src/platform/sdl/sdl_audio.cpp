#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int sampleRate = int(SampleClock::sampleRate);
// 10 ms a callback; SDL's disk and dummy drivers pace themselves in whole milliseconds.
constexpr int bufferSamples = 480;
const Clock::duration bufferDuration =
    std::chrono::nanoseconds(std::int64_t(bufferSamples) * 1'000'000'000 / sampleRate);
// A device that has not called back for this long has stopped; the timer takes over.
constexpr auto stallLimit = std::chrono::milliseconds(200);
constexpr auto watchInterval = std::chrono::milliseconds(20);
// A moderate level: the square wave peaks at about 15 % of full scale (−16 dBFS).
constexpr double level = 5000;

std::atomic<machine::PlayerTickHandler> tickHandler{nullptr};
std::atomic<double> toneHz{0};
std::atomic<bool> stopped{false};
SDL_AudioDeviceID device = 0;

// Player ticks done, for waitForPlayerTick.
std::mutex tickMutex;
std::condition_variable tickSignal;
std::uint64_t ticksDone = 0;

// Who ticks the player: the audio callback while the device calls back, the timer thread
// otherwise. Both tick under this lock, and the handover happens under it, so that the two
// never tick at once. A device that comes back takes the clock back at its next callback.
std::mutex clockMutex;
bool audioIsClock = false;
Clock::time_point lastCallback;
SampleClock sampleClock;

// The oscillator; only the audio callback.
double phase = 0;  // 0 to 1: the rising edge at 0, the falling edge at 1/2
double playingHz = 0;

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

Sint16 nextSample() {
    const double hz = toneHz.load(std::memory_order_relaxed);
    if (hz != playingHz) {
        if (playingHz == 0) phase = 0;  // a note from silence starts with its rising edge
        playingHz = hz;
    }
    if (playingHz <= 0 || playingHz >= sampleRate / 2) return 0;
    const double dt = playingHz / sampleRate;
    double value = phase < 0.5 ? 1.0 : -1.0;
    value += stepCorrection(phase, dt);
    value -= stepCorrection(phase < 0.5 ? phase + 0.5 : phase - 0.5, dt);
    phase += dt;
    if (phase >= 1) phase -= 1;
    return Sint16(std::lrint(value * level));
}

// Renders the buffer, ticking the player by the sample clock on the way: a tick falls on the
// sample at which it is due, and a tone it sets sounds from that sample on.
void SDLCALL audioCallback(void*, Uint8* stream, int bytes) {
    auto* out = reinterpret_cast<Sint16*>(stream);
    const int samples = bytes / int(sizeof(Sint16));
    if (stopped.load()) {
        std::memset(stream, 0, std::size_t(bytes));
        return;
    }
    std::uint64_t ticks = 0;
    {
        std::lock_guard lock(clockMutex);
        audioIsClock = true;  // also when the device comes back after a stall
        lastCallback = Clock::now();
        const machine::PlayerTickHandler handler = tickHandler.load();
        for (int i = 0; i < samples; ++i) {
            if (sampleClock.advance()) {
                if (handler != nullptr) handler();
                ++ticks;
            }
            out[i] = nextSample();
        }
    }
    if (ticks > 0) ticksDoneNow(ticks);
}

Clock::time_point tickTime(Clock::time_point base, std::uint64_t ticks) {
    return base + std::chrono::nanoseconds(
                      static_cast<std::int64_t>(static_cast<long double>(ticks) * 1e9L *
                                                machine::cyclesPerPlayerTick / machine::timerHz));
}

// Watches the device, and ticks the player by the steady clock while the device does not. It
// does the ticks that are due every 10 ms, as the audio callback does, rather than waking for
// each of the 583 ticks a second.
void timerThread() {
    constexpr std::uint64_t ticksPerWake = 6;  // 10.3 ms
    std::unique_lock lock(clockMutex);
    Clock::time_point base = Clock::now();
    std::uint64_t ticked = 0;
    while (!stopped.load()) {
        if (audioIsClock) {
            if (Clock::now() - lastCallback < stallLimit) {
                lock.unlock();
                std::this_thread::sleep_for(watchInterval);
                lock.lock();
                continue;
            }
            // The device stopped calling back: go on from where its ticks reached, silently.
            audioIsClock = false;
            base = lastCallback + bufferDuration;
            ticked = 0;
        }
        const Clock::time_point wake = tickTime(base, ticked + ticksPerWake);
        lock.unlock();
        std::this_thread::sleep_until(wake);
        lock.lock();
        if (audioIsClock || stopped.load()) continue;  // the device called back meanwhile
        const Clock::time_point now = Clock::now();
        const machine::PlayerTickHandler handler = tickHandler.load();
        std::uint64_t ticks = 0;
        while (tickTime(base, ticked + 1) <= now) {
            ++ticked;
            ++ticks;
            if (handler != nullptr) handler();
        }
        lock.unlock();
        if (ticks > 0) ticksDoneNow(ticks);
        lock.lock();
    }
}

bool openDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = sampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = bufferSamples;
    wanted.callback = audioCallback;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the device wants.
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    return device != 0;
}

}  // namespace

void startSound() {
    const bool opened = openDevice();
    {
        std::lock_guard lock(clockMutex);
        audioIsClock = opened;
        lastCallback = Clock::now();
    }
    if (opened) SDL_PauseAudioDevice(device, 0);
    std::thread(timerThread).detach();
}

void stopSound() {
    stopped.store(true);
    toneHz.store(0);
    if (device != 0) {
        SDL_PauseAudioDevice(device, 1);
        SDL_CloseAudioDevice(device);
        device = 0;
    }
}

namespace machine {

void setPlayerTickHandler(PlayerTickHandler handler) {
    tickHandler.store(handler);
}
void setTone(double frequencyHz) {
    toneHz.store(frequencyHz, std::memory_order_relaxed);
}
std::uint64_t playerTickCount() {
    std::lock_guard lock(tickMutex);
    return ticksDone;
}
void waitForPlayerTick(std::uint64_t seenCount) {
    std::unique_lock lock(tickMutex);
    tickSignal.wait(lock, [seenCount] { return ticksDone > seenCount; });
}

}  // namespace machine
