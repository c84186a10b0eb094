// The beep after each image while the wait is on, in both profiles.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/machine.h"
#include "program_runner.h"

using namespace chase;
using namespace console;
using namespace services;
using namespace sound;

namespace {

// D of octave 4: divisor 1015 (1175 Hz) for 31 ticks, or the lenient divisor 1004 (1188.4 Hz)
// for 32.
double beepHz() {
    return double(machine::nominalTimerHz) / perProfile(1015, 1004);
}
std::uint64_t beepSoundTicks() {
    return perProfile<std::uint64_t>(31, 32);
}

struct Beep {
    std::uint64_t tick;
    std::uint64_t soundTicks;
};

std::vector<Beep> beepsInLog() {
    std::vector<Beep> beeps;
    const auto& log = virtual_machine::toneLog();
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].frequencyHz == 0) continue;
        EXPECT_EQ(log[i].frequencyHz, beepHz());
        const std::uint64_t end = i + 1 < log.size() ? log[i + 1].playerTick : ~0ull;
        beeps.push_back({log[i].playerTick, end - log[i].playerTick});
    }
    return beeps;
}

std::uint64_t playerTickAt(double seconds) {
    return virtual_machine::cyclesFromSeconds(seconds) / machine::cyclesPerPlayerTick;
}

TESTS_OF_EVERY_PROGRAM(BeepAfterImages);

TEST_P(BeepAfterImages, WithTheWaitOnEveryImageEndsWithExactlyOneBeep) {
    freshProgram();
    // Without the wait the images pause for a second each and stay silent; the letter at
    // 2.5 s ends a pause and switches the wait on. From then on every image ends with the beep
    // and waits; each key ends one wait, and the next image follows at once.
    const double keys[] = {2.5, 4.0, 4.6, 7.25, 9.0};
    for (double at : keys)
        virtual_machine::typeKey("a", at);
    virtual_machine::endScriptAt(12);
    EXPECT_EQ(runImageLoop().end, RunEnd::scriptEnded);

    const auto beeps = beepsInLog();
    // One beep for the image after each key: the images drawn on the key's press.
    ASSERT_EQ(beeps.size(), std::size(keys));
    for (std::size_t i = 0; i < beeps.size(); ++i) {
        EXPECT_EQ(beeps[i].tick, playerTickAt(keys[i]) + 1) << i;
        EXPECT_EQ(beeps[i].soundTicks, beepSoundTicks()) << i;
    }
}

TEST_P(BeepAfterImages, BeepsQueuedInARowPlayInFull) {
    freshProgram();
    // Two keys 45 ms apart: the second ends the wait of the image drawn after the first while
    // its beep still sounds (after the lenient profile's beep has let the caller go, at about
    // 39 ms); the next beep waits behind it.
    virtual_machine::typeKey("a", 0.5);
    virtual_machine::typeKey("a", 1.0);
    virtual_machine::typeKey("a", 1.045);
    virtual_machine::endScriptAt(3);
    EXPECT_EQ(runImageLoop().end, RunEnd::scriptEnded);
    const auto beeps = beepsInLog();
    ASSERT_EQ(beeps.size(), 3u);
    for (const Beep& beep : beeps)
        EXPECT_EQ(beep.soundTicks, beepSoundTicks());
    EXPECT_EQ(beeps[1].tick, playerTickAt(1.0) + 1);
    EXPECT_EQ(beeps[2].tick - beeps[1].tick, beepSoundTicks() + 4);  // sound, silence, next
}

TEST_P(BeepAfterImages, WithoutTheWaitImagesAreSilent) {
    freshProgram();
    virtual_machine::endScriptAt(6);
    EXPECT_EQ(runImageLoop().end, RunEnd::scriptEnded);
    EXPECT_TRUE(virtual_machine::toneLog().empty());
}

}  // namespace
