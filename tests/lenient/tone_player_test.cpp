// The tone player of the lenient profile: the two tunes note by note, tick by tick.
#include "services/tone_player.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "chase/tunes.h"
#include "platform/machine.h"
#include "program_runner.h"
#include "services/context.h"
#include "services/lenient_profile.h"
#include "tone_log.h"

using namespace chase;
using namespace console;
using namespace services;
using namespace sound;

namespace {

// These tests follow note strings through two stages: their conversion to tone parts, each a
// divisor with a length in ticks, and their playing against the player's tick counter. The playing
// tests read the counter, run playNotes as a routine and read the counter again to see how long
// the caller was held. As playNotes returns before its last note is over, playOn must run the
// player further before notesInLog can show whole notes. Ticks in the log are compared with the
// count taken before the call.
class LenientTonePlayer : public ::testing::Test {
  protected:
    void SetUp() override { startPlayerOffATick(lenientProfile); }
};

TEST_F(LenientTonePlayer, ScaleAsTimerDivisors) {
    const std::uint32_t octave0[] = {18078, 17016, 16070, 15225, 14463, 13559,
                                     12761, 12052, 11418, 10847, 10220, 9642};
    // Each octave halves the divisor and drops the fraction: A in octave 3 is 10847 >> 3 = 1355,
    // from 1355.875.
    for (int octave = 0; octave <= 6; ++octave)
        for (int semitone = 0; semitone < 12; ++semitone)
            EXPECT_EQ(lenient::noteDivisor(octave, semitone), octave0[semitone] >> octave);
    EXPECT_EQ(lenient::noteDivisor(3, 9), 1355u);  // A: 880.6 Hz
    EXPECT_NEAR(toneOfDivisor(lenient::noteDivisor(3, 9)), 880.6, 0.05);
    EXPECT_NEAR(toneOfDivisor(lenient::noteDivisor(3, 0)), 528.2, 0.05);
    EXPECT_EQ(lenient::noteDivisor(4, 2), 1004u);  // the beep's D: 1188.4 Hz
    EXPECT_NEAR(toneOfDivisor(1004), 1188.4, 0.05);
    // Never below 36 (only octaves beyond the notation's 6 would get there).
    EXPECT_EQ(lenient::noteDivisor(6, 11), 150u);
    // The shift alone would give 9642 >> 9 = 18, so the lower bound of 36 takes over.
    EXPECT_EQ(lenient::noteDivisor(9, 11), 36u);
    EXPECT_EQ(lenient::noteDivisor(12, 0), 36u);
}

TEST_F(LenientTonePlayer, QueueEntriesOfTheTwoTunes) {
    const auto tune = lenientProfile.toneParts(readNoteString(openingTune, NoteSettings{}).notes);
    // Nine notes, each a sounding part followed by a silent one, so note n sits at 2n and 2n + 1.
    ASSERT_EQ(tune.size(), 18u);
    const std::uint32_t divisors[] = {2259, 2127, 2008, 1903, 1807, 1903, 2008, 2127, 2259};
    for (int note = 0; note < 9; ++note) {
        const TonePart& sound = tune[std::size_t(2 * note)];
        const TonePart& silence = tune[std::size_t(2 * note + 1)];
        EXPECT_EQ(sound.divisor, divisors[note]) << note;
        EXPECT_EQ(sound.ticks, 49u);  // d = ⌊1165 / 21⌋ = 55 ticks
        // The silence is an eighth of the note, rounded down: 55 / 8 gives 6, which leaves 49
        // ticks of sound.
        EXPECT_EQ(silence.ticks, 6u);
        EXPECT_EQ(silence.divisor, 36u);  // a silence is played as divisor 36
        EXPECT_FALSE(silence.sounding || silence.startsNote);
    }
    const auto beepParts = lenientProfile.toneParts(readNoteString(beepTune, NoteSettings{}).notes);
    ASSERT_EQ(beepParts.size(), 2u);
    EXPECT_EQ(beepParts[0].divisor, 1004u);
    EXPECT_EQ(beepParts[0].ticks, 32u);  // d = ⌊1165 / 32⌋ = 36 ticks
    // 36 / 8 gives 4 ticks of silence and so 32 of sound.
    EXPECT_EQ(beepParts[1].ticks, 4u);
    EXPECT_EQ(beepParts[1].divisor, 36u);
}

TEST_F(LenientTonePlayer, OpeningTuneAsTheTableGivesIt) {
    const std::uint64_t called = virtual_machine::playerTicks();
    ASSERT_EQ(runRoutine([] { playNotes(openingTune); }).end, RunEnd::scriptEnded);
    const std::uint64_t returned = virtual_machine::playerTicks();
    // The ninth note is still sounding when the call returns; without more ticks its full length
    // would not be in the log.
    playOn(1000);

    const std::uint32_t divisors[] = {2259, 2127, 2008, 1903, 1807, 1903, 2008, 2127, 2259};
    const double hertz[] = {528.2, 561.0, 594.2, 627.0, 660.3, 627.0, 594.2, 561.0, 528.2};
    const auto notes = notesInLog(called);
    ASSERT_EQ(notes.size(), 9u);
    // With nothing queued before it, the first note starts on the tick after the call.
    EXPECT_EQ(notes[0].tick, called + 1);
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(notes[i].tick, called + 1 + 55 * i) << i;
        EXPECT_EQ(notes[i].hz, toneOfDivisor(divisors[i])) << i;
        EXPECT_NEAR(notes[i].hz, hertz[i], 0.05) << i;
        EXPECT_EQ(notes[i].soundTicks, 49u) << i;
        // The ninth note is left out because no note follows to mark the end of its silence.
        if (i < 8) {
            EXPECT_EQ(notes[i].silenceTicks, 6u) << i;
        }
    }
    EXPECT_EQ(notes[5].hz, notes[3].hz);  // E flat = D sharp
    EXPECT_EQ(notes[7].hz, notes[1].hz);  // D flat = C sharp
    // 39 ticks into the ninth note's sound, 480 ticks (0.824 s) after the call.
    EXPECT_EQ(returned - called, 480u);
    // 49 - 39 = 10 ticks of sound are left, and the 6 silent ones make up the 16 checked below.
    // The beep also returns with 10 ticks of sound to go.
    EXPECT_EQ(returned - notes[8].tick, 39u);
    // The caller is held for all but the last 16 ticks of the tune.
    EXPECT_EQ(notes[0].tick + 495 - returned, 16u);
}

TEST_F(LenientTonePlayer, OpeningTuneLasts495Ticks) {
    const std::uint64_t called = virtual_machine::playerTicks();
    // The second call comes while the first tune still has 16 ticks to play, so its notes must
    // queue behind them.
    ASSERT_EQ(runRoutine([] {
                  playNotes(openingTune);
                  playNotes(openingTune);
              }).end,
              RunEnd::scriptEnded);
    const std::uint64_t returned = virtual_machine::playerTicks();
    playOn(2000);
    const auto notes = notesInLog(called);
    ASSERT_EQ(notes.size(), 18u);
    // The same 55-tick step has to hold across the join, from note 8 to note 9, so there is
    // neither a gap nor a cut between the tunes.
    for (std::size_t i = 0; i < 18; ++i)
        EXPECT_EQ(notes[i].tick, notes[0].tick + 55 * i) << i;
    // The second tune starts 495 ticks after the first, and its call returns at the same point
    // within it, 480 ticks on.
    EXPECT_EQ(returned - called, 495u + 480u);
}

TEST_F(LenientTonePlayer, BeepHoldsTheCallerAbout39Milliseconds) {
    const std::uint64_t calledCycles = virtual_machine::now();
    const std::uint64_t called = virtual_machine::playerTicks();
    ASSERT_EQ(runRoutine([] { playNotes(beepTune); }).end, RunEnd::scriptEnded);
    const std::uint64_t returned = virtual_machine::playerTicks();
    // The time must be taken before playOn, which moves the clock on.
    const double heldMs =
        virtual_machine::secondsFromCycles(virtual_machine::now() - calledCycles) * 1000;
    playOn(100);
    const auto notes = notesInLog(called);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].tick, called + 1);
    EXPECT_EQ(notes[0].hz, toneOfDivisor(1004));
    EXPECT_EQ(notes[0].soundTicks, 32u);  // 54.9 ms
    // 22 ticks into the sound, about 23 ticks after the call.
    EXPECT_EQ(returned - notes[0].tick, 22u);
    // One tick until the note starts plus 22 ticks of its sound.
    EXPECT_EQ(returned - called, 23u);
    // The call is made between two ticks, so the wait up to the 23rd tick is longer than 22 tick
    // periods and at most 23. At 1.7164 ms each, that is about 37.8 to 39.5 ms.
    EXPECT_GT(heldMs, 22 * 1.7164);
    EXPECT_LE(heldMs, 23 * 1.7164);
}

TEST_F(LenientTonePlayer, TwoBeepsInARowPlayInFull) {
    const std::uint64_t called = virtual_machine::playerTicks();
    std::uint64_t firstReturned = 0;
    ASSERT_EQ(runRoutine([&] {
                  playNotes(beepTune);
                  // Read inside the routine, since the count after runRoutine only shows when the
                  // second call returned.
                  firstReturned = virtual_machine::playerTicks();
                  playNotes(beepTune);
              }).end,
              RunEnd::scriptEnded);
    const std::uint64_t secondReturned = virtual_machine::playerTicks();
    playOn(200);
    const auto notes = notesInLog(called);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(firstReturned, called + 23);
    EXPECT_EQ(notes[0].soundTicks, 32u);
    EXPECT_EQ(notes[0].silenceTicks, 4u);
    // The first beep still has 14 of its 36 ticks left when the second call is made; the second
    // sound waits for them and does not cut them off.
    EXPECT_EQ(notes[1].tick, notes[0].tick + 36);
    EXPECT_EQ(notes[1].soundTicks, 32u);
    EXPECT_EQ(secondReturned, notes[1].tick + 22);
}

TEST_F(LenientTonePlayer, LengthOf21) {
    // A length need not be a power of two: 1165 / 21 gives 55 ticks.
    const auto parts = lenientProfile.toneParts(readNoteString("l21c", NoteSettings{}).notes);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].ticks + parts[1].ticks, 55u);
    EXPECT_EQ(parts[1].ticks, 6u);
}

TEST_F(LenientTonePlayer, WholeNoteRule) {
    // A whole note lasts ⌊139825 / 120⌋ = 1165 ticks; 1/8 of it is silent.
    const auto whole = lenientProfile.toneParts(readNoteString("l1c", NoteSettings{}).notes);
    ASSERT_EQ(whole.size(), 2u);
    // 1165 / 8 = 145.625, rounded down to 145; the sound gets the rest, 1020 ticks.
    EXPECT_EQ(whole[0].ticks, 1165u - 145u);
    EXPECT_EQ(whole[1].ticks, 145u);
    const auto shortest = lenientProfile.toneParts(readNoteString("l64c", NoteSettings{}).notes);
    ASSERT_EQ(shortest.size(), 2u);
    EXPECT_EQ(shortest[0].ticks, 16u);  // ⌊1165 / 64⌋ = 18
    // 18 / 8 gives 2, so even the shortest note keeps a silence that parts it from the next.
    EXPECT_EQ(shortest[1].ticks, 2u);
}

TEST_F(LenientTonePlayer, SettingsStayFromCallToCall) {
    // This string holds settings but no note. No fresh program is started before the next call, so
    // octave 6 and length 64 must still apply there.
    ASSERT_EQ(runRoutine([] { playNotes("o6l64"); }).end, RunEnd::scriptEnded);
    const std::uint64_t called = virtual_machine::playerTicks();
    ASSERT_EQ(runRoutine([] { playNotes("b"); }).end, RunEnd::scriptEnded);
    playOn(100);
    const auto notes = notesInLog(called);
    ASSERT_EQ(notes.size(), 1u);
    // B in octave 6 is 9642 >> 6 = 150.
    EXPECT_EQ(notes[0].hz, toneOfDivisor(150));
    EXPECT_EQ(notes[0].soundTicks, 16u);
    // A fresh program drops the kept settings and goes back to octave 4 and length 4.
    freshProgram(partsWith(lenientProfile));
    EXPECT_EQ(context.sound.settings.octave, 4);
    EXPECT_EQ(context.sound.settings.length, 4);
}

TEST_F(LenientTonePlayer, UnknownElementStopsTheProgramNamingTheString) {
    // Besides an unknown letter, these cover a tempo, a digit after a note, an octave above 6,
    // lengths just outside 1 to 64, a flat on C and a sharp on B.
    for (const char* notes : {"o4l32dx", "t120c", "c4", "o7c", "l0c", "l65c", "c-", "b#"}) {
        // Each string gets a fresh program, so neither settings nor the failure of the string
        // before can affect it.
        freshProgram(partsWith(lenientProfile));
        const RunResult result = runRoutine([notes] { playNotes(notes); });
        EXPECT_EQ(result.end, RunEnd::failed) << notes;
        // The quotes are part of the search, so the message must name the whole string and not
        // only the element that was refused.
        EXPECT_NE(result.failure.find(std::string("\"") + notes + "\""), std::string::npos)
            << result.failure;
    }
}

}  // namespace
