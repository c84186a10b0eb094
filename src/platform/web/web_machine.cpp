#include "platform/web/web_machine.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "platform/machine.h"
#include "platform/palette.h"
#include "platform/web/web_keys.h"

// The page's side of the machine (web_library.js).
extern "C" {
// Starts the machine's clocks, its sound and its keys.
void velmora_start();
// Suspends the logic for this many milliseconds (below 0: no limit); a key also ends it when
// wakeOnKey is set. Returns to the browser meanwhile.
void velmora_wait(double milliseconds, int wakeOnKey);
// Ends the program: the page is told, and the logic is left by throwing out of it, never to
// resume.
[[noreturn]] void velmora_halt(int status, const char* message);
void velmora_show_display();
void velmora_request_present();
// Milliseconds since the machine started, on the page's monotonic clock.
double velmora_elapsed_ms();
// Seconds since the machine started, on the sound clock (the audio context's, or the page's
// when the browser gives no audio).
double velmora_sound_seconds();
// The local time of day from Date, in milliseconds since midnight.
double velmora_local_ms();
// Sets the tone from the player tick that is due this many seconds after the machine started.
void velmora_set_tone(double frequencyHz, double atSeconds);
// The player has work: the page's sound clock timer runs until velmora_sound_clock says it rests.
void velmora_sound_clock_needed();
}

namespace {

constexpr int width = machine::screenWidth;
constexpr int height = machine::screenHeight;

// Words, so that the screen's 8-byte accesses and the page's 32-bit comparisons are both
// well defined; handed out as bytes.
std::uint64_t frameWords[width * height / 8];
std::uint8_t* const framePixels = reinterpret_cast<std::uint8_t*>(frameWords);
bool presentRequested = false;
std::uint32_t canvasColours[16];  // RGBA bytes in memory order, as ImageData holds them

std::uint64_t keyPresses = 0;
std::deque<std::string> keyStrings;
bool breakPressed = false;

machine::PlayerTickHandler tickHandler = nullptr;
bool playerBusy = false;  // a resting player is not ticked, and the page's timer stops
std::uint64_t ticksDone = 0;
double toneHz = 0;

double secondsOfTick(std::uint64_t tick) {
    return double(tick) * double(machine::cyclesPerPlayerTick) / double(machine::timerHz);
}

// Runs the player ticks that the sound clock has reached since the last call, each at its own
// time on the audio clock, as the SDL machine does for a buffer of samples.
void catchUpTicks() {
    const double ticksDue =
        velmora_sound_seconds() * double(machine::timerHz) / double(machine::cyclesPerPlayerTick);
    const auto due = static_cast<std::uint64_t>(std::max(0.0, std::floor(ticksDue)));
    while (ticksDone < due) {
        ++ticksDone;
        if (tickHandler != nullptr && playerBusy) playerBusy = tickHandler();
    }
}

double millisecondsUntilCycles(std::uint64_t cycles) {
    const std::uint64_t now = machine::timerCycles();
    if (cycles <= now) return 0;
    return double(cycles - now) * 1000.0 / double(machine::timerHz);
}

[[noreturn]] void halt(int status, const char* message) {
    machine::setTone(0);
    velmora_halt(status, message);
}

}  // namespace

void startWebMachine() {
    for (int i = 0; i < 16; ++i)
        canvasColours[i] = 0xFF000000u | std::uint32_t(machine::palette[i].blue) << 16 |
                           std::uint32_t(machine::palette[i].green) << 8 | machine::palette[i].red;
    velmora_start();
}

// What the page calls: presenting, keys and the sound clock's own timer.
extern "C" {

EMSCRIPTEN_KEEPALIVE const std::uint8_t* velmora_frame() {
    presentRequested = false;
    return framePixels;
}
EMSCRIPTEN_KEEPALIVE const std::uint32_t* velmora_canvas_colours() {
    return canvasColours;
}

// Returns a bit set: 1 the browser must not act on the key, 2 it toggles full screen, 4 it
// is a press the logic may be waiting for.
EMSCRIPTEN_KEEPALIVE int velmora_key_down(const char* key, const char* code, int modifiers) {
    const web_keys::KeyDown down = web_keys::translateKeyDown(key, code, modifiers);
    if (down.isBreak) breakPressed = true;
    if (down.counts) {
        ++keyPresses;
        if (!down.keyString.empty()) keyStrings.push_back(down.keyString);
    }
    return (down.keptFromBrowser ? 1 : 0) | (down.togglesFullScreen ? 2 : 0) |
           (down.counts || down.isBreak ? 4 : 0);
}

// The tone player goes on while the logic waits for something else (a tune in the background
// behind a key prompt): the page calls this from a timer, well inside the sound's lead time,
// until it returns 0: the player rests.
EMSCRIPTEN_KEEPALIVE int velmora_sound_clock() {
    catchUpTicks();
    return playerBusy ? 1 : 0;
}

}  // extern "C"

namespace machine {

// The page's own title names the program, its edition and its profile.
void openDisplay(std::string_view) {
    velmora_show_display();
}

std::uint8_t* framebuffer() {
    return framePixels;
}
// One thread: nothing presents while the logic fills, and the page finds the changed rows by
// comparing the frame with the one it showed.
void fillRows(int firstRow, int rowCount, std::uint8_t colour) {
    std::memset(framePixels + firstRow * width, colour, std::size_t(rowCount) * width);
}
void rowsChanged(int, int) {}
void frameChanged() {
    if (presentRequested) return;
    presentRequested = true;
    velmora_request_present();
}
bool frameChangesPaced() {
    return false;
}

std::uint64_t timerCycles() {
    // Whole microseconds: performance.now() is coarsened anyway, and the sum stays exact.
    const auto microseconds = static_cast<std::uint64_t>(velmora_elapsed_ms() * 1000.0);
    return cyclesOfNanoseconds(microseconds * 1000);
}

std::uint64_t nanosecondsSinceMidnight() {
    const auto milliseconds = static_cast<std::uint64_t>(velmora_local_ms());
    return milliseconds * 1'000'000;
}

void sleepUntil(std::uint64_t cycles) {
    while (timerCycles() < cycles) {
        velmora_wait(millisecondsUntilCycles(cycles), 0);
        catchUpTicks();
    }
}

std::uint64_t keyPressCount() {
    return keyPresses;
}
bool takeKeyString(std::string& key) {
    if (keyStrings.empty()) return false;
    key = std::move(keyStrings.front());
    keyStrings.pop_front();
    return true;
}
void waitForKeyPress(std::uint64_t seenCount, std::uint64_t untilCycles) {
    for (;;) {
        catchUpTicks();
        if (keyPresses > seenCount || breakPressed) return;
        if (untilCycles != 0 && timerCycles() >= untilCycles) return;
        velmora_wait(untilCycles == 0 ? -1 : millisecondsUntilCycles(untilCycles), 1);
    }
}
bool breakRequested() {
    return breakPressed;
}

void setPlayerTickHandler(PlayerTickHandler handler) {
    tickHandler = handler;
}
void playerHasWork() {
    if (playerBusy) return;
    // The ticks until now passed while it rested.
    catchUpTicks();
    playerBusy = true;
    velmora_sound_clock_needed();
}
void setTone(double frequencyHz) {
    if (frequencyHz == toneHz) return;
    toneHz = frequencyHz;
    velmora_set_tone(frequencyHz, secondsOfTick(ticksDone));
}
std::uint64_t playerTickCount() {
    catchUpTicks();
    return ticksDone;
}
void waitForPlayerTick(std::uint64_t seenCount) {
    for (;;) {
        catchUpTicks();
        if (ticksDone > seenCount) return;
        const double untilTick = secondsOfTick(ticksDone + 1) - velmora_sound_seconds();
        velmora_wait(std::max(0.0, untilTick * 1000.0), 0);
    }
}

void exitProgram() {
    halt(0, "");
}
void fail(std::string_view message) {
    const std::string text = "programming error: " + std::string(message);
    std::fprintf(stderr, "velmora: %s\n", text.c_str());
    halt(70, text.c_str());
}

}  // namespace machine
