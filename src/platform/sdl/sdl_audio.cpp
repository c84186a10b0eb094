#include "platform/sdl/sdl_audio.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/machine.h"

namespace {

std::atomic<machine::PlayerTickHandler> tickHandler{nullptr};
std::mutex tickMutex;
std::condition_variable tickSignal;
std::uint64_t ticksDone = 0;

void runTicks(std::uint64_t count) {
    const machine::PlayerTickHandler handler = tickHandler.load();
    for (std::uint64_t i = 0; i < count; ++i)
        if (handler != nullptr) handler();
    {
        std::lock_guard lock(tickMutex);
        ticksDone += count;
    }
    tickSignal.notify_all();
}

// Without a sound device the player is ticked by the steady clock.
void timerThread() {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    std::uint64_t ticked = 0;
    for (;;) {
        ++ticked;
        const auto due = start + std::chrono::nanoseconds(static_cast<std::int64_t>(
                                     static_cast<long double>(ticked) * 1e9L *
                                     machine::cyclesPerPlayerTick / machine::timerHz));
        std::this_thread::sleep_until(due);
        runTicks(1);
    }
}

}  // namespace

void startSound() {
    std::thread(timerThread).detach();
}
void stopSound() {}

namespace machine {

void setPlayerTickHandler(PlayerTickHandler handler) {
    tickHandler.store(handler);
}
void setTone(double) {}
void waitForPlayerTick() {
    std::unique_lock lock(tickMutex);
    const std::uint64_t seen = ticksDone;
    tickSignal.wait(lock, [seen] { return ticksDone > seen; });
}

}  // namespace machine
