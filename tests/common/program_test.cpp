// The command keys and the image loop's pauses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chase/chase.h"
#include "chase/program_state.h"
#include "program_runner.h"
#include "services/keyboard.h"
#include "services/screen.h"

using namespace chase;
using namespace console;
using namespace services;
using namespace sound;

namespace {

struct Flags {
    float showInitialRing, showRings, showChasePaths, showFinalRing, retraceRing, waitAfterImage;
    bool operator==(const Flags&) const = default;
};
Flags flagsNow() {
    return {state.showInitialRing, state.showRings,   state.showChasePaths,
            state.showFinalRing,   state.retraceRing, state.waitAfterImage};
}
std::ostream& operator<<(std::ostream& out, const Flags& f) {
    return out << f.showInitialRing << f.showRings << f.showChasePaths << f.showFinalRing
               << f.retraceRing << f.waitAfterImage;
}

TESTS_OF_EVERY_PROGRAM(HandleKey);

TEST_P(HandleKey, EveryCommandKeyChangesItsFlagAndNothingElse) {
    const Flags defaults{1, 1, 0, 1, 0, 0};
    const struct {
        const char* name;
        std::string key;
        float waitBefore;
        Flags after;
    } cases[] = {
        {"nothing typed", "", 0, {1, 1, 0, 1, 0, 0}},
        {"SPACE turns the wait on", " ", 0, {1, 1, 0, 1, 0, 1}},
        {"SPACE turns the wait off", " ", 1, {1, 1, 0, 1, 0, 0}},
        {"F1", f1Key, 0, {0, 1, 0, 1, 0, 0}},
        {"F2", f2Key, 0, {1, 0, 1, 1, 0, 0}},
        {"F3", f3Key, 0, {1, 1, 0, 0, 0, 0}},
        {"F4", f4Key, 0, {1, 1, 0, 1, 1, 0}},
        {"a letter turns the wait on", "a", 0, {1, 1, 0, 1, 0, 1}},
        {"a letter keeps the wait on", "a", 1, {1, 1, 0, 1, 0, 1}},
        {"a cursor key turns the wait on", upKey, 0, {1, 1, 0, 1, 0, 1}},
        {"a lone zero character turns the wait on", std::string(1, '\0'), 0, {1, 1, 0, 1, 0, 1}},
    };
    for (const auto& c : cases) {
        freshProgram();
        startDefaults();
        ASSERT_EQ(flagsNow(), defaults);
        state.waitAfterImage = c.waitBefore;
        EXPECT_EQ(handleKey(c.key), KeyOutcome::carryOn) << c.name;
        EXPECT_EQ(flagsNow(), c.after) << c.name;
    }
}

TEST_P(HandleKey, EscEndsTheProgram) {
    freshProgram();
    startDefaults();
    EXPECT_EQ(runRoutine([] { handleKey(escKey); }).end, RunEnd::programEnded);
}

TEST_P(HandleKey, F2NeverLeavesRingsAndPathsBothOnOrBothOff) {
    freshProgram();
    startDefaults();
    for (int i = 0; i < 101; ++i) {
        handleKey(f2Key);
        EXPECT_EQ(state.showRings + state.showChasePaths, 1.0f) << i;
    }
    EXPECT_EQ(state.showRings, 0.0f);
}

// Images take no virtual time, the pause with the wait off lasts 17 to 18 ticks.
const double pauseSeconds = virtual_machine::secondsFromCycles(18 * machine::cyclesPerClockTick);

TESTS_OF_EVERY_PROGRAM(ImageLoop);

TEST_P(ImageLoop, KeysTypedDuringAnImageActAfterItOnePerTimedPause) {
    freshProgram();
    virtual_machine::typeKeys({f1Key, f3Key}, 0);  // typed while the first image is drawn
    virtual_machine::endScriptAt(0.5 * pauseSeconds);
    runImageLoop();
    EXPECT_EQ(state.showInitialRing, 1.0f);  // not yet: the first pause is still on
    EXPECT_GT(countPixels(8), 0);

    freshProgram();
    virtual_machine::typeKeys({f1Key, f3Key}, 0);
    virtual_machine::endScriptAt(1.5 * pauseSeconds);
    runImageLoop();
    // One key per pause: F1 after the first image, F3 still waiting.
    EXPECT_EQ(state.showInitialRing, 0.0f);
    EXPECT_EQ(state.showFinalRing, 1.0f);
    EXPECT_EQ(keysWaiting(), 1);
    // The second image was drawn with F1 in force: no start ring in colour 8 is left, but
    // the final ring is there.
    EXPECT_GT(countPixels(12), 0);
}

TEST_P(ImageLoop, AKeyTypedBeforeThePauseDoesNotShortenIt) {
    freshProgram();
    virtual_machine::typeKey(f1Key, 0);
    // Had the early key ended the pause, F1 would have been handled long before this.
    virtual_machine::endScriptAt(
        virtual_machine::secondsFromCycles(17 * machine::cyclesPerClockTick) - 0.001);
    runImageLoop();
    EXPECT_EQ(state.showInitialRing, 1.0f);
    EXPECT_EQ(keysWaiting(), 1);
}

TEST_P(ImageLoop, WithTheWaitOnAPausePlaysTheBeepWaitsForAKeyAndReadsTwoKeys) {
    freshProgram();
    // SPACE turns the wait on after the first image; later keys are typed during the waits.
    virtual_machine::typeKeys({" ", f1Key, f3Key, f4Key}, 0);
    virtual_machine::typeKey("", 5.0);  // Shift alone ends the second image's wait
    const RunResult result = runImageLoop();
    EXPECT_EQ(result.end, RunEnd::scriptEnded);  // the third image waits for ever
    // The third image's beep may hold the program for upKey to 40 ms before its wait.
    EXPECT_GE(virtual_machine::nowSeconds(), 5.0);
    EXPECT_LT(virtual_machine::nowSeconds(), 5.04);
    EXPECT_EQ(state.waitAfterImage, 1.0f);
    EXPECT_EQ(state.showInitialRing, 0.0f);  // F1 and F3 after the wait
    EXPECT_EQ(state.showFinalRing, 0.0f);
    EXPECT_EQ(state.retraceRing, 0.0f);  // F4 is left for the next pause
    EXPECT_EQ(keysWaiting(), 1);
}

TEST_P(ImageLoop, WithTheWaitOnAKeyWithoutStringStartsTheNextImage) {
    freshProgram();
    virtual_machine::typeKey("a", 0);
    virtual_machine::typeKey("", 3.0);
    virtual_machine::typeKey("", 4.0);
    runImageLoop();
    // Waited for both presses; the next beep may hold the program upKey to 40 ms.
    EXPECT_GE(virtual_machine::nowSeconds(), 4.0);
    EXPECT_LT(virtual_machine::nowSeconds(), 4.04);
    EXPECT_EQ(state.waitAfterImage, 1.0f);
}

TEST_P(ImageLoop, EscAfterAnImageEndsTheProgramAtTheEndOfThePause) {
    freshProgram();
    virtual_machine::typeKey(escKey, 0);
    EXPECT_EQ(runImageLoop().end, RunEnd::programEnded);
    EXPECT_GT(virtual_machine::nowSeconds(),
              virtual_machine::secondsFromCycles(17 * machine::cyclesPerClockTick));
    EXPECT_LE(virtual_machine::nowSeconds(), pauseSeconds);
    EXPECT_GT(countPixels(12), 0);  // the image stays as it was
}

TEST_P(ImageLoop, EveryImageReseedsFromTheTimeOfDay) {
    // Two runs started at the same time of day draw the same first image; another time, another.
    std::string first, again, later;
    const std::pair<std::string*, double> runs[] = {
        {&first, 1000.0}, {&again, 1000.0}, {&later, 2000.0}};
    for (const auto& [snapshot, timeOfDay] : runs) {
        freshProgram(timeOfDay);
        virtual_machine::endScriptAt(0.1);
        runImageLoop();
        *snapshot = screenSnapshot();
    }
    EXPECT_TRUE(first == again);
    EXPECT_TRUE(first != later);
}

}  // namespace
