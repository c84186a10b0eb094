// The tone player of the strict profile: the two tunes note by note, tick by tick.
#include "services/tone_player.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "chase/tunes.h"
#include "platform/machine.h"
#include "program_runner.h"
#include "services/context.h"
#include "services/strict_profile.h"
#include "tone_log.h"

using namespace chase;
using namespace console;
using namespace services;
using namespace sound;

namespace {

class StrictTonePlayer : public ::testing::Test {
  protected:
    void SetUp() override { startPlayerOffATick(strictProfile); }
};

TEST_F(StrictTonePlayer, ScaleOfOctaveSixHalvedAndRounded) {
    EXPECT_EQ(strict::noteHertz(4, 0), 1047u);  // 1046.5, halves upwards
    EXPECT_EQ(strict::noteHertz(4, 9), 1760u);  // A
    EXPECT_EQ(strict::noteHertz(4, 2), 1175u);  // the beep's D
    EXPECT_EQ(strict::noteHertz(6, 11), 7902u);
    EXPECT_EQ(strict::noteHertz(0, 0), 65u);  // 4186 / 64 = 65.4
    const std::uint32_t octave3[] = {523, 554, 587, 622, 659};
    for (int semitone = 0; semitone < 5; ++semitone)
        EXPECT_EQ(strict::noteHertz(3, semitone), octave3[semitone]) << semitone;
    // The divisors of the PC's tone generator.
    EXPECT_EQ(machine::nominalTimerHz / strict::noteHertz(3, 0), 2281u);
    EXPECT_EQ(machine::nominalTimerHz / strict::noteHertz(4, 2), 1015u);
}

TEST_F(StrictTonePlayer, QueuePartsOfTheTwoTunes) {
    const auto tune = strictProfile.toneParts(readNoteString(openingTune, NoteSettings{}).notes);
    ASSERT_EQ(tune.size(), 18u);
    const std::uint32_t divisors[] = {2281, 2153, 2032, 1918, 1810, 1918, 2032, 2153, 2281};
    for (int note = 0; note < 9; ++note) {
        const TonePart& sound = tune[std::size_t(2 * note)];
        const TonePart& silence = tune[std::size_t(2 * note + 1)];
        EXPECT_EQ(sound.divisor, divisors[note]) << note;
        EXPECT_EQ(sound.ticks, 49u);  // d = 38 units: 33 units sound
        EXPECT_TRUE(sound.sounding && sound.startsNote);
        EXPECT_EQ(silence.ticks, 6u);  // 4 units
        EXPECT_EQ(silence.divisor, 18u);
        EXPECT_FALSE(silence.sounding || silence.startsNote);
    }
    const auto beepParts = strictProfile.toneParts(readNoteString(beepTune, NoteSettings{}).notes);
    ASSERT_EQ(beepParts.size(), 2u);
    EXPECT_EQ(beepParts[0].divisor, 1015u);
    EXPECT_EQ(beepParts[0].ticks, 31u);  // d = 25 units: 21 units sound
    EXPECT_EQ(beepParts[1].ticks, 4u);   // 3 units
}

TEST_F(StrictTonePlayer, OpeningTuneAsTheTableGivesIt) {
    const std::uint64_t called = virtual_machine::playerTicks();
    ASSERT_EQ(runRoutine([] { playNotes(openingTune); }).end, RunEnd::scriptEnded);
    const std::uint64_t returned = virtual_machine::playerTicks();
    playOn(1000);

    // C 523, C# 554, D 587, D# 622, E 659 Hz and down again, as divisors of the timer.
    const std::uint32_t divisors[] = {2281, 2153, 2032, 1918, 1810, 1918, 2032, 2153, 2281};
    const auto notes = notesInLog(called);
    ASSERT_EQ(notes.size(), 9u);
    const std::uint64_t began = notes[0].tick;
    EXPECT_EQ(began, called + 1);  // the player starts at the next tick
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(notes[i].tick, began + 55 * i) << i;
        EXPECT_EQ(notes[i].hz, toneOfDivisor(divisors[i])) << i;
        EXPECT_EQ(notes[i].soundTicks, 49u) << i;  // 84.1 ms
        if (i < 8) {
            EXPECT_EQ(notes[i].silenceTicks, 6u) << i;  // 10.3 ms
        }
    }
    // E flat sounds as D sharp, D flat as C sharp.
    EXPECT_EQ(notes[5].hz, notes[3].hz);
    EXPECT_EQ(notes[7].hz, notes[1].hz);
    // During the last tick of the eighth note's sound, 433 ticks (0.743 s) into the tune.
    EXPECT_EQ(returned - began, 433u);
    EXPECT_EQ(notes[7].tick + notes[7].soundTicks - 1, returned);
    // The last note's sound ends 56 ticks (0.096 s) after the return: the intro's prompt
    // comes about 0.1 s before the tune ends.
    EXPECT_EQ(notes[8].tick + 49 - returned, 56u);
}

TEST_F(StrictTonePlayer, OpeningTuneLasts495Ticks) {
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
    EXPECT_EQ(returned - notes[0].tick, 495u + 433u);
    // The player stopped after the last silence: a new beep starts at the next tick.
    const std::uint64_t later = virtual_machine::playerTicks();
    ASSERT_EQ(runRoutine([] { playNotes(beepTune); }).end, RunEnd::scriptEnded);
    playOn(100);
    const auto after = notesInLog(later);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].tick, later + 1);
}

TEST_F(StrictTonePlayer, BeepReturnsAtOnce) {
    const std::uint64_t calledCycles = virtual_machine::now();
    const std::uint64_t called = virtual_machine::playerTicks();
    ASSERT_EQ(runRoutine([] { playNotes(beepTune); }).end, RunEnd::scriptEnded);
    EXPECT_EQ(virtual_machine::now(), calledCycles);  // not held up at all
    playOn(100);
    const auto notes = notesInLog(called);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].tick, called + 1);
    EXPECT_EQ(notes[0].hz, toneOfDivisor(1015));  // D 1175 Hz
    EXPECT_EQ(notes[0].soundTicks, 31u);          // 53.2 ms
}

TEST_F(StrictTonePlayer, TwoBeepsInARowPlayInFull) {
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
    EXPECT_EQ(firstReturned, called);
    EXPECT_EQ(notes[0].soundTicks, 31u);
    EXPECT_EQ(notes[0].silenceTicks, 4u);          // 6.9 ms
    EXPECT_EQ(notes[1].tick, notes[0].tick + 35);  // the beep lasts 35 ticks (60 ms)
    EXPECT_EQ(notes[1].soundTicks, 31u);
    // The second call waits until one note is left and the first has one tick to go.
    EXPECT_EQ(secondReturned, notes[0].tick + 30);
}

TEST_F(StrictTonePlayer, CallWhileATunePlaysAppendsBehindIt) {
    const std::uint64_t called = virtual_machine::playerTicks();
    ASSERT_EQ(runRoutine([] {
                  playNotes(openingTune);
                  playNotes(beepTune);  // queued while the ninth note is still to come
              }).end,
              RunEnd::scriptEnded);
    playOn(200);
    const auto notes = notesInLog(called);
    ASSERT_EQ(notes.size(), 10u);
    EXPECT_EQ(notes[8].hz, toneOfDivisor(2281));  // C 523 Hz
    EXPECT_EQ(notes[8].soundTicks, 49u);
    EXPECT_EQ(notes[9].tick, notes[0].tick + 495);
    EXPECT_EQ(notes[9].hz, toneOfDivisor(1015));  // D 1175 Hz
    EXPECT_EQ(notes[9].soundTicks, 31u);
}

TEST_F(StrictTonePlayer, LengthOf21) {
    const auto parts = strictProfile.toneParts(readNoteString("l21c", NoteSettings{}).notes);
    ASSERT_EQ(parts.size(), 2u);
    // ⌊96000 / (120 × 21)⌋ = 38 units: 33 sound (49 ticks), 4 silence (6 ticks).
    EXPECT_EQ(parts[0].ticks, 49u);
    EXPECT_EQ(parts[1].ticks, 6u);
}

TEST_F(StrictTonePlayer, SettingsStayFromCallToCall) {
    ASSERT_EQ(runRoutine([] { playNotes("o6l64"); }).end, RunEnd::scriptEnded);
    EXPECT_EQ(context.sound.settings.octave, 6);
    EXPECT_EQ(context.sound.settings.length, 64);
    const std::uint64_t called = virtual_machine::playerTicks();
    ASSERT_EQ(runRoutine([] { playNotes("b"); }).end, RunEnd::scriptEnded);
    playOn(100);
    const auto notes = notesInLog(called);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].hz, toneOfDivisor(150));  // B 7902 Hz
    // ⌊96000 / 7680⌋ = 12 units: 10 sound (15 ticks), 1 silence (1 tick).
    EXPECT_EQ(notes[0].soundTicks, 15u);
    freshProgram(partsWith(strictProfile));
    EXPECT_EQ(context.sound.settings.octave, 4);
    EXPECT_EQ(context.sound.settings.length, 4);
    EXPECT_EQ(context.sound.settings.tempo, 120);
    EXPECT_EQ(context.sound.settings.soundEighths, 7);
}

TEST_F(StrictTonePlayer, DefaultsAtStartAreOctave4Length4) {
    const std::uint64_t called = virtual_machine::playerTicks();
    ASSERT_EQ(runRoutine([] { playNotes("a"); }).end, RunEnd::scriptEnded);
    playOn(400);
    const auto notes = notesInLog(called);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].hz, toneOfDivisor(677));  // A 1760 Hz
    // A quarter note: 200 units, 175 sound (262 ticks), 25 silence (37 ticks).
    EXPECT_EQ(notes[0].soundTicks, 262u);
    EXPECT_EQ(notes[0].silenceTicks, 0u);  // the last change in the log
}

TEST_F(StrictTonePlayer, ResetEmptiesTheQueueAndSilences) {
    ASSERT_EQ(runRoutine([] { playNotes(openingTune); }).end, RunEnd::scriptEnded);
    ASSERT_GT(virtual_machine::toneLog().size(), 0u);
    freshProgram(partsWith(strictProfile));
    playOn(200);
    EXPECT_TRUE(virtual_machine::toneLog().empty());
}

TEST_F(StrictTonePlayer, NotationSkipsBlanksAndTabsInEitherCase) {
    const auto plain = readNoteString("o4l32dd+e-", NoteSettings{});
    const auto spaced = readNoteString(" O 4\tL3 2 D d# E -\t", NoteSettings{});
    ASSERT_TRUE(plain.ok && spaced.ok) << spaced.error;
    ASSERT_EQ(plain.notes.size(), 3u);
    ASSERT_EQ(spaced.notes.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(spaced.notes[i].octave, 4);
        EXPECT_EQ(spaced.notes[i].length, 32);
        EXPECT_EQ(spaced.notes[i].semitone, plain.notes[i].semitone);
    }
    EXPECT_EQ(plain.notes[1].semitone, 3);                                 // D sharp
    EXPECT_EQ(plain.notes[2].semitone, 3);                                 // E flat is D sharp
    EXPECT_EQ(readNoteString("d-", NoteSettings{}).notes[0].semitone, 1);  // D flat is C sharp
    // The settings after a string, from the settings before it.
    const auto settings = readNoteString("o2", NoteSettings{}).settings;
    EXPECT_EQ(settings.octave, 2);
    EXPECT_EQ(settings.length, 4);
    const auto refused = readNoteString("o4 x", NoteSettings{});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.errorAt, 3u);
}

TEST_F(StrictTonePlayer, UnknownElementStopsTheProgramNamingTheString) {
    for (const char* notes : {"o4l32dx", "t120c", "c4", "p4", "c.", "mbc", "o7c", "l0c", "l65c",
                              "o", "l", "c-", "f-", "b+", "e#", ">c"}) {
        freshProgram(partsWith(strictProfile));
        const RunResult result = runRoutine([notes] { playNotes(notes); });
        EXPECT_EQ(result.end, RunEnd::failed) << notes;
        EXPECT_NE(result.failure.find(std::string("\"") + notes + "\""), std::string::npos)
            << result.failure;
        EXPECT_TRUE(virtual_machine::toneLog().empty()) << notes;
    }
}

}  // namespace
