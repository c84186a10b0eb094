// Floods of keys: during an image the buffer keeps the 15 oldest and drops the rest; at a
// prompt every key typed is echoed, in the order typed.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "chase/program_state.h"
#include "program_runner.h"
#include "screen_text.h"
#include "services/keyboard.h"
#include "services/line_input.h"
#include "services/screen.h"

using namespace chase;
using namespace console;
using namespace services;
using namespace sound;

namespace {

const std::string fKeys[4] = {f1Key, f2Key, f3Key, f4Key};

struct Flags {
    float showInitialRing, showRings, showChasePaths, showFinalRing, retraceRing;
    bool operator==(const Flags&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Flags& f) {
    return out << f.showInitialRing << f.showRings << f.showChasePaths << f.showFinalRing
               << f.retraceRing;
}

// The flags at start with the F keys applied in turn.
Flags afterKeys(const std::vector<int>& keys, std::size_t count) {
    Flags f{1, 1, 0, 1, 0};
    for (std::size_t i = 0; i < count; ++i) {
        float* flag[4] = {&f.showInitialRing, &f.showRings, &f.showFinalRing, &f.retraceRing};
        *flag[keys[i]] = 1 - *flag[keys[i]];
        f.showChasePaths = 1 - f.showRings;
    }
    return f;
}

TESTS_OF_EVERY_PROGRAM(KeyFlood);

TEST_P(KeyFlood, AThousandKeysDuringAnImageLeaveTheFifteenOldestInOrder) {
    std::mt19937 random(7);
    std::vector<int> keys(1000);
    for (int& key : keys)
        key = int(random() % 4);
    // Each pause with the wait off ends on the 18th clock tick and takes one key; the script
    // ends in the middle of pause k, once k keys have been handled.
    for (std::size_t pauses = 0; pauses <= 17; ++pauses) {
        freshProgram();
        for (const int key : keys)
            virtual_machine::typeKey(fKeys[key], 0);  // while the first image is drawn
        virtual_machine::endScriptAt((18.0 * double(pauses) + 9) * clockTickSeconds);
        ASSERT_EQ(runImageLoop().end, RunEnd::scriptEnded) << pauses;
        const Flags now{state.showInitialRing, state.showRings, state.showChasePaths,
                        state.showFinalRing, state.retraceRing};
        EXPECT_EQ(now, afterKeys(keys, std::min<std::size_t>(pauses, 15))) << pauses;
        EXPECT_EQ(keysWaiting(), int(15 - std::min<std::size_t>(pauses, 15))) << pauses;
        EXPECT_EQ(virtual_machine::keysNotTaken(), 0u) << pauses;
    }
}

TEST_P(KeyFlood, KeysTypedAtAPromptAreEchoedInTheOrderTyped) {
    const std::string text = "0123456789.+-eE 98765,4321 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJ";
    const struct {
        const char* name;
        double apart;  // seconds between two keys
        std::size_t kept;
    } cases[] = {
        {"faster than the cursor blinks", 0.001, text.size()},
        {"slower than it blinks", 0.3, text.size()},
        {"all at one instant: the buffer holds 15", 0, 15},
    };
    for (const auto& c : cases) {
        freshProgram();
        openScreen();
        for (std::size_t i = 0; i < text.size(); ++i)
            virtual_machine::typeKey(std::string(1, text[i]), 0.05 + c.apart * double(i));
        // ENTER when every key typed has been taken.
        virtual_machine::typeKey(enterKey, 0.1 + c.apart * double(text.size()));
        std::string line;
        ASSERT_EQ(runRoutine([&] {
                      locate(3, 1);
                      line = readLine({});
                  }).end,
                  RunEnd::scriptEnded)
            << c.name;
        const std::string expected = text.substr(0, c.kept);
        EXPECT_EQ(line, expected) << c.name;
        EXPECT_EQ(rowText(3), expected) << c.name;
    }
}

}  // namespace
