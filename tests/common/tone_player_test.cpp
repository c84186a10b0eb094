// The tone player of both profiles: the two tunes note by note, tick by tick, each profile with
// its own row of figures.
#include "services/tone_player.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "chase/tunes.h"
#include "platform/machine.h"
#include "program_runner.h"
#include "services/context.h"
#include "tone_log.h"

using namespace chase;
using namespace console;
using namespace services;
using namespace sound;

namespace {

struct ToneFigures {
    // The opening tune: C, C sharp, D, D sharp, E, E flat, D, D flat, C of octave 3.
    std::uint32_t tuneDivisors[9];
    double tuneHertz[9];
    std::uint32_t silenceDivisor;
    // playNotes returns from the opening tune this many player ticks after the call (the tune
    // begins at the next tick), in this note at this tick of it.
    std::uint64_t tuneReturn;
    std::size_t tuneReturnNote;
    std::uint64_t tuneReturnTick;
    std::uint64_t tuneTicksAfterReturn;  // of the 495 ticks the tune lasts
    // The beep, D of octave 4: its sound, 4 ticks of silence after it.
    std::uint32_t beepDivisor;
    std::uint64_t beepSoundTicks;
    std::uint64_t beepReturn;  // ticks after the call
    // A second beep right after the first returns this long after the first began to sound.
    std::uint64_t secondBeepReturn;
};

// clang-format off
constexpr ToneFigures strictTones = {
    .tuneDivisors = {2281, 2153, 2032, 1918, 1810, 1918, 2032, 2153, 2281},
    .tuneHertz    = {523.1, 554.2, 587.2, 622.1, 659.2, 622.1, 587.2, 554.2, 523.1},
    .silenceDivisor = 18,
    .tuneReturn = 434,  // 433 ticks (0.743 s) into the tune
    .tuneReturnNote = 7, .tuneReturnTick = 48,  // the last tick of the eighth note's sound
    .tuneTicksAfterReturn = 62,  // the intro's prompt comes about 0.1 s before the tune ends
    .beepDivisor = 1015, .beepSoundTicks = 31,  // 1175 Hz for 53.2 ms
    .beepReturn = 0,
    .secondBeepReturn = 30,  // one note left, and the first with one tick to go
};
constexpr ToneFigures lenientTones = {
    .tuneDivisors = {2259, 2127, 2008, 1903, 1807, 1903, 2008, 2127, 2259},
    .tuneHertz    = {528.2, 561.0, 594.2, 627.0, 660.3, 627.0, 594.2, 561.0, 528.2},
    .silenceDivisor = 36,
    .tuneReturn = 480,  // 0.824 s
    .tuneReturnNote = 8, .tuneReturnTick = 39,
    .tuneTicksAfterReturn = 16,  // the caller is held for all but the last 16 ticks
    .beepDivisor = 1004, .beepSoundTicks = 32,  // 1188.4 Hz for 54.9 ms
    .beepReturn = 23,  // 22 ticks into the sound, 39 ms after the call
    .secondBeepReturn = 36 + 22,  // 22 ticks into the second beep
};
// clang-format on

const ToneFigures& tones() {
    return *perProfile(&strictTones, &lenientTones);
}

// A player started off a tick, as a program's call would be.
class TonePlayer : public EveryProgram {
  protected:
    void SetUp() override {
        EveryProgram::SetUp();
        machine::sleepUntil(12345);
    }
};
INSTANTIATE_TEST_SUITE_P(, TonePlayer, ::testing::ValuesIn(everyProfile()), programName);

TEST_P(TonePlayer, QueuePartsOfTheTwoTunes) {
    const auto tune = programUnderTest().parts.profile->toneParts(
        readNoteString(openingTune, NoteSettings{}).notes);
    ASSERT_EQ(tune.size(), 18u);
    for (std::size_t note = 0; note < 9; ++note) {
        const TonePart& sound = tune[2 * note];
        const TonePart& silence = tune[2 * note + 1];
        EXPECT_EQ(sound.divisor, tones().tuneDivisors[note]) << note;
        EXPECT_EQ(sound.ticks, 49u);  // of 55 ticks a note
        EXPECT_TRUE(sound.sounding && sound.startsNote);
        EXPECT_EQ(silence.ticks, 6u);
        EXPECT_EQ(silence.divisor, tones().silenceDivisor);
        EXPECT_FALSE(silence.sounding || silence.startsNote);
    }
    const auto beep =
        programUnderTest().parts.profile->toneParts(readNoteString(beepTune, NoteSettings{}).notes);
    ASSERT_EQ(beep.size(), 2u);
    EXPECT_EQ(beep[0].divisor, tones().beepDivisor);
    EXPECT_EQ(beep[0].ticks, tones().beepSoundTicks);
    EXPECT_EQ(beep[1].ticks, 4u);
    EXPECT_EQ(beep[1].divisor, tones().silenceDivisor);
}

// Sound and silence of one note of each length, at tempo 120.
TEST_P(TonePlayer, NoteLengths) {
    const struct {
        const char* notes;
        std::uint32_t strictSound, strictSilence, lenientSound, lenientSilence;
    } lengths[] = {
        // clang-format off
        // d units of 1/400 s: 7d/8 sound, d/8 silence, u units u + u/2 ticks | d ticks: d/8 silence
        {"l1c",  1050, 150,  1020, 145},  // d = 800 units | a whole note, 139825 / 120 = 1165 ticks
        {"l4c",   262,  37,   255,  36},  // 200 | 291
        {"l21c",   49,   6,    49,   6},  // 38 | 55: lengths need not be powers of two
        {"l32c",   31,   4,    32,   4},  // 25 | 36
        {"l64c",   15,   1,    16,   2},  // 12 | 18
        // clang-format on
    };
    for (const auto& length : lengths) {
        const auto parts = programUnderTest().parts.profile->toneParts(
            readNoteString(length.notes, NoteSettings{}).notes);
        ASSERT_EQ(parts.size(), 2u) << length.notes;
        EXPECT_EQ(parts[0].ticks, perProfile(length.strictSound, length.lenientSound))
            << length.notes;
        EXPECT_EQ(parts[1].ticks, perProfile(length.strictSilence, length.lenientSilence))
            << length.notes;
    }
}

TEST_P(TonePlayer, OpeningTuneAsTheTableGivesIt) {
    const std::uint64_t called = virtual_machine::playerTicks();
    ASSERT_EQ(runRoutine([] { playNotes(openingTune); }).end, RunEnd::scriptEnded);
    const std::uint64_t returned = virtual_machine::playerTicks();
    playOn(1000);

    const auto notes = notesInLog(called);
    ASSERT_EQ(notes.size(), 9u);
    const std::uint64_t began = notes[0].tick;
    EXPECT_EQ(began, called + 1);  // the player starts at the next tick
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(notes[i].tick, began + 55 * i) << i;
        EXPECT_EQ(notes[i].hz, toneOfDivisor(tones().tuneDivisors[i])) << i;
        EXPECT_NEAR(notes[i].hz, tones().tuneHertz[i], 0.05) << i;
        EXPECT_EQ(notes[i].soundTicks, 49u) << i;  // 84.1 ms
        if (i < 8) {
            EXPECT_EQ(notes[i].silenceTicks, 6u) << i;  // 10.3 ms
        }
    }
    // E flat sounds as D sharp, D flat as C sharp.
    EXPECT_EQ(notes[5].hz, notes[3].hz);
    EXPECT_EQ(notes[7].hz, notes[1].hz);
    EXPECT_EQ(returned - called, tones().tuneReturn);
    EXPECT_EQ(returned - notes[tones().tuneReturnNote].tick, tones().tuneReturnTick);
    EXPECT_EQ(began + 495 - returned, tones().tuneTicksAfterReturn);
}

TEST_P(TonePlayer, OpeningTuneLasts495Ticks) {
    // A second tune queued behind the first starts when the first has played in full.
    const std::uint64_t called = virtual_machine::playerTicks();
    ASSERT_EQ(runRoutine([] {
                  playNotes(openingTune);
                  playNotes(openingTune);
              }).end,
              RunEnd::scriptEnded);
    const std::uint64_t returned = virtual_machine::playerTicks();
    playOn(2000);
    const auto notes = notesInLog(called);
    ASSERT_EQ(notes.size(), 18u);
    EXPECT_EQ(notes[9].tick - notes[0].tick, 495u);  // 9 × 55 ticks, 0.850 s
    for (std::size_t i = 0; i < 18; ++i) {
        EXPECT_EQ(notes[i].tick, notes[0].tick + 55 * i) << i;
        EXPECT_EQ(notes[i].soundTicks, 49u) << i;
    }
    EXPECT_EQ(notes[17].silenceTicks, 0u);  // the log ends with the last silence
    EXPECT_EQ(returned - called, 495u + tones().tuneReturn);
    // The player stopped after the last silence: a new beep starts at the next tick.
    const std::uint64_t later = virtual_machine::playerTicks();
    ASSERT_EQ(runRoutine([] { playNotes(beepTune); }).end, RunEnd::scriptEnded);
    playOn(100);
    const auto after = notesInLog(later);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].tick, later + 1);
}

TEST_P(TonePlayer, TheBeepHoldsTheCallerAsItsProfileSays) {
    const std::uint64_t calledCycles = virtual_machine::now();
    const std::uint64_t called = virtual_machine::playerTicks();
    ASSERT_EQ(runRoutine([] { playNotes(beepTune); }).end, RunEnd::scriptEnded);
    const std::uint64_t heldCycles = virtual_machine::now() - calledCycles;
    const std::uint64_t returned = virtual_machine::playerTicks();
    playOn(100);
    const auto notes = notesInLog(called);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].tick, called + 1);
    EXPECT_EQ(notes[0].hz, toneOfDivisor(tones().beepDivisor));
    EXPECT_EQ(notes[0].soundTicks, tones().beepSoundTicks);
    EXPECT_EQ(returned - called, tones().beepReturn);
    // Held until the tick of the return, begun off a tick: not a whole tick longer.
    EXPECT_LE(heldCycles, tones().beepReturn * machine::cyclesPerPlayerTick);
    EXPECT_GT(heldCycles + machine::cyclesPerPlayerTick,
              tones().beepReturn * machine::cyclesPerPlayerTick);
}

TEST_P(TonePlayer, TwoBeepsInARowPlayInFull) {
    const std::uint64_t called = virtual_machine::playerTicks();
    std::uint64_t firstReturned = 0;
    ASSERT_EQ(runRoutine([&] {
                  playNotes(beepTune);
                  firstReturned = virtual_machine::playerTicks();
                  playNotes(beepTune);
              }).end,
              RunEnd::scriptEnded);
    const std::uint64_t secondReturned = virtual_machine::playerTicks();
    playOn(200);
    const auto notes = notesInLog(called);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(firstReturned - called, tones().beepReturn);
    EXPECT_EQ(notes[0].soundTicks, tones().beepSoundTicks);
    EXPECT_EQ(notes[0].silenceTicks, 4u);  // 6.9 ms
    EXPECT_EQ(notes[1].tick, notes[0].tick + tones().beepSoundTicks + 4);
    EXPECT_EQ(notes[1].soundTicks, tones().beepSoundTicks);
    EXPECT_EQ(secondReturned - notes[0].tick, tones().secondBeepReturn);
}

TEST_P(TonePlayer, CallWhileATunePlaysAppendsBehindIt) {
    const std::uint64_t called = virtual_machine::playerTicks();
    ASSERT_EQ(runRoutine([] {
                  playNotes(openingTune);
                  playNotes(beepTune);  // queued while the ninth note is still to come
              }).end,
              RunEnd::scriptEnded);
    playOn(200);
    const auto notes = notesInLog(called);
    ASSERT_EQ(notes.size(), 10u);
    EXPECT_EQ(notes[8].hz, toneOfDivisor(tones().tuneDivisors[8]));  // C
    EXPECT_EQ(notes[8].soundTicks, 49u);
    EXPECT_EQ(notes[9].tick, notes[0].tick + 495);
    EXPECT_EQ(notes[9].hz, toneOfDivisor(tones().beepDivisor));
    EXPECT_EQ(notes[9].soundTicks, tones().beepSoundTicks);
}

TEST_P(TonePlayer, SettingsStayFromCallToCall) {
    ASSERT_EQ(runRoutine([] { playNotes("o6l64"); }).end, RunEnd::scriptEnded);
    EXPECT_EQ(context.sound.settings.octave, 6);
    EXPECT_EQ(context.sound.settings.length, 64);
    const std::uint64_t called = virtual_machine::playerTicks();
    ASSERT_EQ(runRoutine([] { playNotes("b"); }).end, RunEnd::scriptEnded);
    playOn(100);
    const auto notes = notesInLog(called);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].hz, toneOfDivisor(150));            // B of octave 6
    EXPECT_EQ(notes[0].soundTicks, perProfile(15u, 16u));  // a 64th
    freshProgram();
    EXPECT_EQ(context.sound.settings.octave, 4);
    EXPECT_EQ(context.sound.settings.length, 4);
    EXPECT_EQ(context.sound.settings.tempo, 120);
    EXPECT_EQ(context.sound.settings.soundEighths, 7);
}

TEST_P(TonePlayer, DefaultsAtStartAreOctave4Length4) {
    const std::uint64_t called = virtual_machine::playerTicks();
    ASSERT_EQ(runRoutine([] { playNotes("a"); }).end, RunEnd::scriptEnded);
    playOn(400);
    const auto notes = notesInLog(called);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].hz, toneOfDivisor(677));  // A of octave 4: 1760 Hz, or the divisor 677
    EXPECT_EQ(notes[0].soundTicks, perProfile(262u, 255u));  // a quarter note
    EXPECT_EQ(notes[0].silenceTicks, 0u);                    // the last change in the log
}

TEST_P(TonePlayer, ResetEmptiesTheQueueAndSilences) {
    ASSERT_EQ(runRoutine([] { playNotes(openingTune); }).end, RunEnd::scriptEnded);
    ASSERT_GT(virtual_machine::toneLog().size(), 0u);
    freshProgram();
    playOn(200);
    EXPECT_TRUE(virtual_machine::toneLog().empty());
}

TEST_P(TonePlayer, UnknownElementStopsTheProgramNamingTheString) {
    for (const char* notes : {"o4l32dx", "t120c", "c4", "p4", "c.", "mbc", "o7c", "l0c", "l65c",
                              "o", "l", "c-", "f-", "b+", "b#", "e#", ">c"}) {
        freshProgram();
        const RunResult result = runRoutine([notes] { playNotes(notes); });
        EXPECT_EQ(result.end, RunEnd::failed) << notes;
        EXPECT_NE(result.failure.find(std::string("\"") + notes + "\""), std::string::npos)
            << result.failure;
        EXPECT_TRUE(virtual_machine::toneLog().empty()) << notes;
    }
}

}  // namespace
