// A machine for tests: virtual time that jumps while the program waits, scripted key presses,
// a readable framebuffer and a log of the tone generator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/changed_rows.h"

namespace virtual_machine {

// Thrown out of the program when it ends, so that the test goes on.
struct ProgramEnded {};
// Thrown when the program would wait past the end of the test's script.
struct ScriptEnded {};
// Thrown when the program stops on a programming error.
struct ProgramFailed {
    std::string message;
};

std::uint64_t cyclesFromSeconds(double seconds);
double secondsFromCycles(std::uint64_t cycles);

// A fresh machine: screen closed and black, no keys, no tick handler, empty tone log, virtual
// time 0 at the given time of day (seconds since midnight).
void reset(double timeOfDaySeconds = 0);

// Key presses at virtual times (seconds since reset); an empty key string is a modifier alone.
void typeKey(const std::string& key, double atSeconds);
void typeKeys(const std::vector<std::string>& keys, double atSeconds);
void pressBreak(double atSeconds);
// A wait that would reach this time (seconds since reset) ends the run with ScriptEnded.
void endScriptAt(double seconds);

std::uint64_t now();
double nowSeconds();
bool screenOpen();
const std::string& windowTitle();
std::uint8_t pixel(int x, int y);
const std::uint8_t* pixels();
// How often the services reported a changed frame.
std::uint64_t frameChanges();
// As a machine that sleeps in frameChanged to pace the drawing; reset turns it off.
void setFrameChangesPaced(bool paced);
// The rows the services marked as written, as a presenter would take them.
ChangedRows& changedRows();
// Key strings typed but not yet taken by the program.
std::size_t keysNotTaken();

struct ToneChange {
    std::uint64_t playerTick;  // player ticks since reset
    double frequencyHz;        // 0: silent
};
const std::vector<ToneChange>& toneLog();
std::uint64_t playerTicks();

}  // namespace virtual_machine
