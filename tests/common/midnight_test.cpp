// Every timed wait lasts as long when midnight falls inside it as at noon: the pause after an
// image, the tone player holding its caller, and the half second measured on the time of day.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "chase/chase.h"
#include "chase/program_state.h"
#include "chase/tunes.h"
#include "platform/machine.h"
#include "program_runner.h"
#include "services/clock_random.h"
#include "services/clock_wait.h"
#include "services/keyboard.h"
#include "services/screen.h"
#include "services/tone_player.h"

using namespace chase;
using namespace console;
using namespace services;
using namespace sound;

namespace {

// The time of day moves in hundredths (strict) or in clock ticks as the lenient clock reckons them.
double clockStep() {
    return perProfile(0.01, double(machine::cyclesPerClockTick) / machine::nominalTimerHz);
}

constexpr double noon = 43200;
// Midnight falls this long after the wait begins: at its start, inside it, near its end.
constexpr double beforeMidnight[] = {0.001, 0.01, 0.05, 0.1, 0.2, 0.25, 0.3, 0.45, 0.5, 0.9};

// Virtual seconds the wait takes on a fresh machine started at the given time of day.
double secondsOf(const std::function<void()>& wait, double timeOfDay) {
    freshProgram(timeOfDay);
    virtual_machine::endScriptAt(60);
    double took = -1;
    const RunResult result = runRoutine([&] {
        const double start = virtual_machine::nowSeconds();
        wait();
        took = virtual_machine::nowSeconds() - start;
    });
    EXPECT_NE(result.end, RunEnd::failed) << result.failure;
    return took;
}

TESTS_OF_EVERY_PROGRAM(Midnight);

TEST_P(Midnight, WaitsCountedInTicksLastExactlyAsLongAsAtNoon) {
    const struct {
        const char* name;
        std::function<void()> wait;
    } waits[] = {
        {"the pause after an image", [] { waitKeyOrTimeout(1); }},
        {"the opening tune holding the intro", [] { playNotes("l21o3cc+dd+ee-dd-c"); }},
        {"the beep", [] { playNotes(beepTune); }},
        {"two beeps in a row",
         [] {
             playNotes(beepTune);
             playNotes(beepTune);
         }},
    };
    for (const auto& w : waits) {
        const double atNoon = secondsOf(w.wait, noon);
        ASSERT_GE(atNoon, 0) << w.name;
        for (const double before : beforeMidnight)
            EXPECT_EQ(secondsOf(w.wait, 86400 - before), atNoon) << w.name << ", " << before;
    }
}

TEST_P(Midnight, TheHalfSecondOnTheTimeOfDayEndsOnTimeAcrossMidnight) {
    const auto halfSecond = [] { sleepUntilElapsed(secondsSinceMidnight(), 0.5f); };
    for (const double before : beforeMidnight) {
        const double took = secondsOf(halfSecond, 86400 - before);
        // The readings move in steps, and near 86400 a single holds them to 1/128 s: the wait
        // ends within one step of half a second.
        const double step = clockStep() + 1.0 / 128;
        EXPECT_GE(took, 0.5 - step) << before;
        EXPECT_LE(took, 0.5 + step) << before;
    }
}

TEST_P(Midnight, ImagesAndTheirBeepsGoOnAcrossMidnight) {
    // The wait on, a modifier pressed every half second from 2 s before midnight to 2 s after:
    // each press ends a pause, so every image gets its beep and the next image follows.
    freshProgram(86398);
    constexpr int presses = 8;
    for (int i = 0; i < presses; ++i)
        virtual_machine::typeKey("", 0.5 + 0.5 * i);
    virtual_machine::endScriptAt(0.5 * presses + 0.25);
    const RunResult result = runRoutine([] {
        openScreen();
        startDefaults();
        state.waitAfterImage = 1;
        imageLoop();
    });
    EXPECT_EQ(result.end, RunEnd::scriptEnded);
    int beeps = 0;
    for (const auto& change : virtual_machine::toneLog())
        if (change.frequencyHz > 0) ++beeps;
    EXPECT_EQ(beeps, presses + 1);
}

}  // namespace
