/*
 * Holds the logic's drawing to a set number of frame changes a second and decides whether an ESC
 * ends the picture being drawn. Each change moves a due time on by one period, and the logic's
 * thread sleeps until then. The rows drawn since the keys were last taken tell a picture from a
 * prompt. The flags are atomic because key presses arrive on another thread.
 */
#include "platform/sdl/sdl_pacing.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/machine.h"
#include "platform/sdl/sdl_record.h"

namespace {

// Shorter waits are gathered into one: a sleep costs more than a line.
constexpr auto shortestSleep = std::chrono::milliseconds(1);
// A prompt's echo and cursor stay within a line of text, the answer at most two lines.
constexpr int textLinePixels = 16;
// Compared with last row minus first: rows 100 to 131 (31) still pass for a prompt, 100 to 132
// (32) make a picture.
constexpr int mostRowsOfAPrompt = 2 * textLinePixels;

}  // namespace

void setLinesPerSecond(int linesPerSecond) {
    if (linesPerSecond <= 0) return;
    auto& pacing = sdl.pacing;
    pacing.period =
        std::chrono::duration_cast<SteadyClock::duration>(std::chrono::seconds(1)) / linesPerSecond;
    // A rate above the clock's ticks a second divides to zero; one tick is the shortest period.
    if (pacing.period <= SteadyClock::duration::zero()) pacing.period = SteadyClock::duration(1);
    pacing.on.store(true);
}

void paceFrameChange() {
    auto& pacing = sdl.pacing;
    if (!pacing.on.load(std::memory_order_relaxed)) return;
    const SteadyClock::time_point now = SteadyClock::now();
    // After a pause (a key wait, a tune) the lines start afresh rather than catch up.
    pacing.due = std::max(pacing.due + pacing.period, now);
    // The time not slept stays in due and adds up: at 5000 lines a second, 0.2 ms each, several
    // quick changes pass before one sleep.
    if (pacing.due - now < shortestSleep) return;
    std::unique_lock lock(pacing.mutex);
    pacing.stopped.wait_until(lock, pacing.due, [&] { return !pacing.on.load(); });
}

void stopPacing() {
    auto& pacing = sdl.pacing;
    {
        // Under the lock, so that the change cannot fall between the sleeper's check of the flag
        // and its sleep, where the notification would be lost.
        std::lock_guard lock(pacing.mutex);
        pacing.on.store(false);
    }
    pacing.stopped.notify_all();
}

void pacedRowsDrawn(int firstRow, int lastRow) {
    auto& pacing = sdl.pacing;
    if (!pacing.on.load(std::memory_order_relaxed)) return;
    pacing.drawnTop = std::min(pacing.drawnTop, firstRow);
    pacing.drawnBottom = std::max(pacing.drawnBottom, lastRow);
    if (pacing.drawnBottom - pacing.drawnTop >= mostRowsOfAPrompt)
        pacing.drawingPicture.store(true, std::memory_order_relaxed);
}

// Top below the screen and bottom at -1 make an empty range, which the next change replaces with
// its own rows.
void keysTaken() {
    auto& pacing = sdl.pacing;
    pacing.drawnTop = machine::screenHeight;
    pacing.drawnBottom = -1;
    pacing.drawingPicture.store(false, std::memory_order_relaxed);
    pacing.escapeWaiting.store(false, std::memory_order_relaxed);
}

// The ESC is noted even when this returns false: if the drawing grows into a picture before the
// keys are taken, escapeEndsPicture still finds it.
bool escapePressed() {
    auto& pacing = sdl.pacing;
    if (!pacing.on.load(std::memory_order_relaxed)) return false;
    pacing.escapeWaiting.store(true, std::memory_order_relaxed);
    return pacing.drawingPicture.load(std::memory_order_relaxed);
}

bool escapeEndsPicture() {
    auto& pacing = sdl.pacing;
    return pacing.escapeWaiting.load(std::memory_order_relaxed) &&
           pacing.drawingPicture.load(std::memory_order_relaxed);
}

namespace machine {

bool frameChangesPaced() {
    return sdl.pacing.on.load(std::memory_order_relaxed);
}

}  // namespace machine
