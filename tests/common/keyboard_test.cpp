// The key buffer, pollKey and the wait that a key press ends.
#include "services/keyboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "program_runner.h"
#include "services/screen.h"

using namespace chase;
using namespace console;
using namespace services;
using namespace sound;

namespace {

// The wait's length in the clock's cycles, whole numbers on every target.
constexpr std::uint64_t seventeenTicks = 17 * machine::cyclesPerClockTick;
// A one-second wait ends on a clock tick, so its length depends on where within a tick it starts:
// just over 17 ticks at the shortest, 18 at the longest.
constexpr std::uint64_t eighteenTicks = 18 * machine::cyclesPerClockTick;

TESTS_OF_EVERY_PROGRAM(Keyboard);

// Only a press that arrives during the wait may end it. A key already in the buffer is left there,
// and pollKey still returns it afterwards.
TEST_P(Keyboard, AKeyTypedBeforeTheWaitDoesNotShortenIt) {
    freshProgram();
    virtual_machine::typeKey("x", 0);
    ASSERT_EQ(runRoutine([] { waitKeyOrTimeout(1); }).end, RunEnd::scriptEnded);
    EXPECT_GE(virtual_machine::now(), seventeenTicks);
    EXPECT_LE(virtual_machine::now(), eighteenTicks);
    EXPECT_EQ(pollKey(), "x");
}

TEST_P(Keyboard, AKeyTypedDuringTheWaitEndsItAtOnceAndTheOlderKeyComesFirst) {
    freshProgram();
    virtual_machine::typeKey("a", 0);
    virtual_machine::typeKey("b", 0.3);
    runRoutine([] { waitKeyOrTimeout(1); });
    // The clock counts whole cycles, so the expected 0.3 s goes through cycles and back to carry
    // the same rounding.
    EXPECT_DOUBLE_EQ(virtual_machine::nowSeconds(),
                     virtual_machine::secondsFromCycles(virtual_machine::cyclesFromSeconds(0.3)));
    EXPECT_EQ(pollKey(), "a");
    EXPECT_EQ(pollKey(), "b");
    EXPECT_EQ(pollKey(), "");
}

TEST_P(Keyboard, AModifierAloneEndsAWaitWithoutLimitAndGivesNoString) {
    freshProgram();
    // The empty string is a press that puts nothing in the buffer. At 42 s it also shows that a
    // limit of 0 sets no timeout.
    virtual_machine::typeKey("", 42.0);
    runRoutine([] { waitKeyOrTimeout(0); });
    EXPECT_NEAR(virtual_machine::nowSeconds(), 42.0, 1e-6);
    EXPECT_EQ(pollKey(), "");
}

TEST_P(Keyboard, AOneSecondWaitLastsSeventeenToEighteenTicksWhereverItStarts) {
    for (const double phase : {0.0, 0.01, 0.5, 0.99}) {
        freshProgram();
        // A start at tick 3.5 must end on tick 21, 17.5 ticks later; tick 20 would be too short
        // and tick 22 too long.
        const std::uint64_t start =
            virtual_machine::cyclesFromSeconds((3 + phase) * clockTickSeconds);
        std::uint64_t began = 0;
        runRoutine([&] {
            machine::sleepUntil(start);
            began = virtual_machine::now();
            waitKeyOrTimeout(1);
        });
        EXPECT_GE(virtual_machine::now() - began, seventeenTicks) << phase;
        EXPECT_LE(virtual_machine::now() - began, eighteenTicks) << phase;
        // The wait ends on a tick of the clock.
        EXPECT_EQ(virtual_machine::now() % machine::cyclesPerClockTick, 0u) << phase;
    }
}

TEST_P(Keyboard, TheBufferKeepsTheFifteenOldestKeysInOrderAndDropsTheRest) {
    freshProgram();
    std::vector<std::string> typed;
    for (int i = 0; i < 20; ++i)
        typed.push_back(std::string(1, char('a' + i)));
    // F1 is the 21st key. The buffer keeps "a" to "o", so "p" to "t" and F1 are dropped.
    typed.push_back(f1Key);
    virtual_machine::typeKeys(typed, 0);
    EXPECT_EQ(keysWaiting(), 15);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(pollKey(), typed[std::size_t(i)]);
    EXPECT_EQ(pollKey(), "");
    // Room again: the next key typed is kept.
    virtual_machine::typeKey(f2Key, 0);
    EXPECT_EQ(pollKey(), f2Key);
}

TEST_P(Keyboard, TheBreakKeyEndsTheProgramAtTheNextKeyboardCall) {
    freshProgram();
    virtual_machine::pressBreak(0.5);
    const RunResult result = runRoutine([] {
        openScreen();
        // No key is typed, so the break at 0.5 s is all that can end this wait without limit.
        waitKeyOrTimeout(0);
        pollKey();
    });
    EXPECT_EQ(result.end, RunEnd::programEnded);
    EXPECT_NEAR(virtual_machine::nowSeconds(), 0.5, 1e-6);
    // The strict profile prints "*Break*" at the cursor, the lenient one ends at once.
    EXPECT_EQ(countPixels(15) > 0, strictProfileUnderTest());
}

}  // namespace
