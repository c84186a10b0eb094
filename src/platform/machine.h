// The seam between Velmora and the machine it runs on. The product implements it on SDL2
// (platform/sdl), the tests on a virtual machine with virtual time (platform/virtual).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace machine {

inline constexpr int screenWidth = 640;
inline constexpr int screenHeight = 480;

// Time is counted in cycles of the PC timer's input clock; the system clock ticks every 65536
// cycles (about 18.2 Hz) and the tone player every 2048 cycles (about 582.6 Hz).
inline constexpr std::uint64_t timerHz = 1193182;
inline constexpr std::uint64_t cyclesPerClockTick = 65536;
inline constexpr std::uint64_t cyclesPerPlayerTick = 2048;
// The same clock as PC software reckoned it in round figures: tone divisors and the lenient
// clock's seconds follow 1193180, so pitches and those readings keep that figure.
inline constexpr std::uint32_t nominalTimerHz = 1193180;

// Timer cycles and time, both ways rounded down: whole seconds and the rest apart, so that no
// product leaves 64 bits.
constexpr std::uint64_t cyclesOfNanoseconds(std::uint64_t nanoseconds) {
    return nanoseconds / 1'000'000'000 * timerHz +
           nanoseconds % 1'000'000'000 * timerHz / 1'000'000'000;
}
constexpr std::uint64_t nanosecondsOfCycles(std::uint64_t cycles) {
    return cycles / timerHz * 1'000'000'000 + cycles % timerHz * 1'000'000'000 / timerHz;
}

// The program's logic; it never returns, and ends the program through the machine.
using ProgramEntry = void (*)();

// Shows the display (at the first call) with this window title; every pixel starts at colour 0.
void openDisplay(std::string_view title);

// 640 × 480 palette indices, row by row, 8-byte aligned, at one address for the whole run.
// Another thread may present it while
// the logic draws, so every pixel is read and written with the atomic helpers below;
// rowsChanged names the rows written (first to last pixel row) and frameChanged(), called
// after it, tells the presenter there is something new.
std::uint8_t* framebuffer();
// Sets whole pixel rows to one colour at the speed of memset: the presenter never reads them
// meanwhile.
void fillRows(int firstRow, int rowCount, std::uint8_t colour);
void rowsChanged(int firstRow, int lastRow);
void frameChanged();
// True where frameChanged sleeps to pace the drawing (--speed): every line must then be marked
// and reported before its sleep, so that it is shown while the rest waits.
bool frameChangesPaced();

// Relaxed atomic accesses, through the compiler's builtins, which every target has (the web's
// library lacks std::atomic_ref).
inline void storePixel(std::uint8_t* at, std::uint8_t colour) {
    __atomic_store_n(at, colour, __ATOMIC_RELAXED);
}
inline std::uint8_t loadPixel(const std::uint8_t* at) {
    return __atomic_load_n(at, __ATOMIC_RELAXED);
}
// Eight pixels at an 8-byte-aligned address, the first in the lowest byte.
inline void storePixels8(std::uint8_t* at, std::uint64_t pixels) {
    __atomic_store_n(reinterpret_cast<std::uint64_t*>(at), pixels, __ATOMIC_RELAXED);
}
inline std::uint64_t loadPixels8(const std::uint8_t* at) {
    return __atomic_load_n(reinterpret_cast<const std::uint64_t*>(at), __ATOMIC_RELAXED);
}

// Timer cycles since the machine started; never goes back.
std::uint64_t timerCycles();
// The local time of day, in nanoseconds since midnight.
std::uint64_t nanosecondsSinceMidnight();
// Blocks until the timer reaches the given cycle count.
void sleepUntil(std::uint64_t cycles);

// Every key going down counts, also one without a key string (Shift, Ctrl, Alt, lock keys).
std::uint64_t keyPressCount();
// Takes the oldest key string that the machine has not handed out yet; false when none.
bool takeKeyString(std::string& key);
// Blocks until keyPressCount() exceeds seenCount, or the timer reaches untilCycles
// (0: no limit), or the break combination is pressed.
void waitForKeyPress(std::uint64_t seenCount, std::uint64_t untilCycles);
// True once the user pressed the break combination (Ctrl+Break).
bool breakRequested();

// The tone player's tick: called every cyclesPerPlayerTick by the sound clock, on its own thread.
// It returns whether the player still has something to play. Once it has not, the machine may
// rest (no calls, no wake-ups, the sound device quiet) until playerHasWork(); the ticks of that
// time still count.
using PlayerTickHandler = bool (*)();
void setPlayerTickHandler(PlayerTickHandler handler);
// The player has something to play again: called by the logic after queueing it.
void playerHasWork();
// Sets the square-wave tone; 0 makes it silent. Called from the tick handler.
void setTone(double frequencyHz);
// Player ticks done so far; waitForPlayerTick blocks until there are more than seenCount, so
// that a tick between reading the count and waiting is never waited for again.
std::uint64_t playerTickCount();
void waitForPlayerTick(std::uint64_t seenCount);

// Ends the program as a user would expect: sound off, window closed, exit status 0.
[[noreturn]] void exitProgram();
// Stops the program on a programming error: the message names the call.
[[noreturn]] void fail(std::string_view message);

}  // namespace machine
