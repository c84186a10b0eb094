/*
 * Simulates the machine for a test on one thread, with all its state but the pixels and the
 * changed rows in the record vm. Time stands still while the program computes; its sleeps and
 * waits go through advanceTo, which jumps from player tick to player tick, delivers the presses
 * that fall due and runs the tone handler. A test calls reset first, then schedules presses and
 * perhaps a script end, and runs the program until an exception brings control back.
 */
#include "platform/virtual/virtual_machine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace virtual_machine {
namespace {

constexpr std::uint64_t nanosecondsPerDay = 86'400'000'000'000;
// The largest value, so that no target in advanceTo can lie beyond it.
constexpr std::uint64_t noScriptEnd = ~std::uint64_t{0};

struct ScheduledPress {
    std::string key;
    bool isBreak = false;
};

// Words, so that the screen service may clear eight pixels in one store; at one place for the
// whole run, as on the real machines.
alignas(64) std::uint64_t pixelWords[machine::screenWidth * machine::screenHeight / 8];

struct Machine {
    std::uint64_t now = 0;
    std::uint64_t timeOfDayAtStart = 0;     // nanoseconds since midnight
    std::uint64_t scriptEnd = noScriptEnd;  // without one, the script ends when no press is left
    bool open = false;
    std::string title;
    std::uint64_t frameChanges = 0;
    bool paced = false;
    // Ordered by time in cycles; presses at the same time keep the order they were scheduled in,
    // which typeKeys relies on.
    std::multimap<std::uint64_t, ScheduledPress> scheduled;
    std::deque<std::string> typed;
    // Counts every delivered press, including a break and a modifier alone, which add nothing to
    // typed.
    std::uint64_t presses = 0;
    bool breakPressed = false;
    machine::PlayerTickHandler playerTick = nullptr;
    bool playerBusy = false;  // as the real machines, the player is not ticked while it rests
    std::uint64_t playerTicks = 0;
    double tone = 0;
    std::vector<ToneChange> toneLog;
};

Machine vm;

// Presses whose time has come reach the machine's queue.
void deliverPresses() {
    while (!vm.scheduled.empty() && vm.scheduled.begin()->first <= vm.now) {
        ScheduledPress press = std::move(vm.scheduled.begin()->second);
        vm.scheduled.erase(vm.scheduled.begin());
        ++vm.presses;
        if (press.isBreak)
            vm.breakPressed = true;
        else if (!press.key.empty())
            vm.typed.push_back(std::move(press.key));
    }
}

// The count rises even while the player rests, and before the handler runs, so a tone set by the
// handler is logged under the tick being run.
void tickPlayer() {
    ++vm.playerTicks;
    if (vm.playerTick != nullptr && vm.playerBusy) vm.playerBusy = vm.playerTick();
}

// Moves virtual time forward, ticking the tone player at every player tick on the way.
void advanceTo(std::uint64_t target) {
    if (target > vm.scriptEnd) {
        // The tone player goes on to the end of the script, so that the tone log holds all
        // that sounded until then (no more key presses are delivered on the way).
        for (std::uint64_t tick =
                 (vm.now / machine::cyclesPerPlayerTick + 1) * machine::cyclesPerPlayerTick;
             tick <= vm.scriptEnd; tick += machine::cyclesPerPlayerTick) {
            // Set before the tick, so that a handler reading the timer sees the tick's own time.
            vm.now = tick;
            tickPlayer();
        }
        // The maximum keeps time from running backwards when the script end was set earlier than
        // the present time.
        vm.now = std::max(vm.now, vm.scriptEnd);
        throw ScriptEnded{};
    }
    while (vm.now < target) {
        // The first tick strictly after now: if a tick took 100 cycles, 250 would give 300 and 300
        // would give 400, so a tick already run is not repeated.
        const std::uint64_t nextTick =
            (vm.now / machine::cyclesPerPlayerTick + 1) * machine::cyclesPerPlayerTick;
        if (nextTick > target) {
            vm.now = target;
            deliverPresses();
            break;
        }
        vm.now = nextTick;
        // Presses come before the tick, so the handler already finds those due at the same
        // instant.
        deliverPresses();
        tickPlayer();
    }
}

}  // namespace

std::uint64_t cyclesFromSeconds(double seconds) {
    return static_cast<std::uint64_t>(std::llround(seconds * double(machine::timerHz)));
}
double secondsFromCycles(std::uint64_t cycles) {
    return double(cycles) / double(machine::timerHz);
}

// Replaces the whole record, so presses and a script end set earlier are lost; script the run
// after this call.
void reset(double timeOfDaySeconds) {
    vm = Machine{};
    std::fill(std::begin(pixelWords), std::end(pixelWords), 0);
    vm.timeOfDayAtStart = static_cast<std::uint64_t>(std::llround(timeOfDaySeconds * 1e9));
}

// The time counts from reset, not from now; one already past is delivered at the next look at the
// keys.
void typeKey(const std::string& key, double atSeconds) {
    vm.scheduled.emplace(cyclesFromSeconds(atSeconds), ScheduledPress{key, false});
}
void typeKeys(const std::vector<std::string>& keys, double atSeconds) {
    for (const auto& key : keys)
        typeKey(key, atSeconds);
}
void pressBreak(double atSeconds) {
    vm.scheduled.emplace(cyclesFromSeconds(atSeconds), ScheduledPress{"", true});
}
void endScriptAt(double seconds) {
    vm.scriptEnd = cyclesFromSeconds(seconds);
}

std::uint64_t now() {
    return vm.now;
}
double nowSeconds() {
    return secondsFromCycles(vm.now);
}
bool screenOpen() {
    return vm.open;
}
const std::string& windowTitle() {
    return vm.title;
}
// Row by row, one byte a pixel; x and y are not checked and must lie on the screen.
std::uint8_t pixel(int x, int y) {
    return pixels()[std::size_t(y * machine::screenWidth + x)];
}
const std::uint8_t* pixels() {
    return reinterpret_cast<const std::uint8_t*>(pixelWords);
}
ChangedRows& changedRows() {
    // Made at the first call and never destroyed, so the reference stays good until the process
    // ends.
    static ChangedRows& rows = *new ChangedRows;
    return rows;
}
std::uint64_t frameChanges() {
    return vm.frameChanges;
}
void setFrameChangesPaced(bool paced) {
    vm.paced = paced;
}
std::size_t keysNotTaken() {
    return vm.typed.size();
}
const std::vector<ToneChange>& toneLog() {
    return vm.toneLog;
}
std::uint64_t playerTicks() {
    return vm.playerTicks;
}

}  // namespace virtual_machine

namespace machine {

using virtual_machine::vm;

void openDisplay(std::string_view title) {
    vm.open = true;
    vm.title = title;
}
std::uint8_t* framebuffer() {
    return reinterpret_cast<std::uint8_t*>(virtual_machine::pixelWords);
}
void fillRows(int firstRow, int rowCount, std::uint8_t colour) {
    std::memset(framebuffer() + firstRow * screenWidth, colour,
                std::size_t(rowCount) * screenWidth);
}
void rowsChanged(int firstRow, int lastRow) {
    virtual_machine::changedRows().mark(firstRow, lastRow);
}
void frameChanged() {
    ++vm.frameChanges;
}
bool frameChangesPaced() {
    return vm.paced;
}

std::uint64_t timerCycles() {
    return vm.now;
}
std::uint64_t nanosecondsSinceMidnight() {
    // Wraps at midnight: a start at 86399 s reads 1 s after two seconds.
    return (vm.timeOfDayAtStart + nanosecondsOfCycles(vm.now)) % virtual_machine::nanosecondsPerDay;
}
void sleepUntil(std::uint64_t cycles) {
    if (cycles > vm.now) virtual_machine::advanceTo(cycles);
}

std::uint64_t keyPressCount() {
    // A press scheduled for the present moment may not have passed through advanceTo yet.
    virtual_machine::deliverPresses();
    return vm.presses;
}
bool takeKeyString(std::string& key) {
    virtual_machine::deliverPresses();
    if (vm.typed.empty()) return false;
    key = std::move(vm.typed.front());
    vm.typed.pop_front();
    return true;
}
void waitForKeyPress(std::uint64_t seenCount, std::uint64_t untilCycles) {
    virtual_machine::deliverPresses();
    // A break stays set until reset, so every later wait returns at once.
    while (vm.presses <= seenCount && !vm.breakPressed) {
        const bool pressAhead = !vm.scheduled.empty();
        const std::uint64_t nextPress = pressAhead ? vm.scheduled.begin()->first : 0;
        // An untilCycles of 0 means no limit. With limit and press both at 500, advanceTo(500)
        // still delivers the press.
        if (untilCycles != 0 && (!pressAhead || untilCycles <= nextPress)) {
            virtual_machine::advanceTo(untilCycles);
            return;
        }
        // Nothing is left that could end this wait.
        if (!pressAhead && vm.scriptEnd == virtual_machine::noScriptEnd)
            throw virtual_machine::ScriptEnded{};
        // One past the end, because advanceTo throws only for a target beyond scriptEnd.
        virtual_machine::advanceTo(pressAhead ? nextPress : vm.scriptEnd + 1);
    }
}
bool breakRequested() {
    virtual_machine::deliverPresses();
    return vm.breakPressed;
}

void setPlayerTickHandler(PlayerTickHandler handler) {
    vm.playerTick = handler;
}
void playerHasWork() {
    vm.playerBusy = true;
}
void setTone(double frequencyHz) {
    // Only changes are logged; a first call with 0 leaves the log empty.
    if (frequencyHz == vm.tone) return;
    vm.tone = frequencyHz;
    vm.toneLog.push_back({vm.playerTicks, frequencyHz});
}
std::uint64_t playerTickCount() {
    return vm.playerTicks;
}
void waitForPlayerTick(std::uint64_t seenCount) {
    if (vm.playerTicks > seenCount) return;
    // Moves on by a single tick, enough when seenCount is a count already read.
    virtual_machine::advanceTo((vm.now / cyclesPerPlayerTick + 1) * cyclesPerPlayerTick);
}

void exitProgram() {
    throw virtual_machine::ProgramEnded{};
}
void fail(std::string_view message) {
    throw virtual_machine::ProgramFailed{std::string(message)};
}

}  // namespace machine
