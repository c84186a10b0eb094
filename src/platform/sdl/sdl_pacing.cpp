#include "platform/sdl/sdl_pacing.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

// Shorter waits are gathered into one: a sleep costs more than a line.
constexpr auto shortestSleep = std::chrono::milliseconds(1);

std::atomic<bool> pacing{false};
Clock::duration period{};
Clock::time_point due{};  // only the logic's thread

// Never destroyed: the logic may still wait on it when the process ends.
std::mutex stopMutex;
std::condition_variable& stopSignal = *new std::condition_variable;

}  // namespace

void setLinesPerSecond(int linesPerSecond) {
    if (linesPerSecond <= 0) return;
    period = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / linesPerSecond;
    if (period <= Clock::duration::zero()) period = Clock::duration(1);
    pacing.store(true);
}

bool linesArePaced() {
    return pacing.load(std::memory_order_relaxed);
}

void paceFrameChange() {
    if (!pacing.load(std::memory_order_relaxed)) return;
    const Clock::time_point now = Clock::now();
    // After a pause (a key wait, a tune) the lines start afresh rather than catch up.
    due = std::max(due + period, now);
    if (due - now < shortestSleep) return;
    std::unique_lock lock(stopMutex);
    stopSignal.wait_until(lock, due, [] { return !pacing.load(); });
}

void stopPacing() {
    {
        std::lock_guard lock(stopMutex);
        pacing.store(false);
    }
    stopSignal.notify_all();
}
