// The note notation, which both profiles read alike.
#include "services/note_string.h"

#include <gtest/gtest.h>

#include <cstddef>

using namespace sound;

TEST(NoteString, SkipsBlanksAndTabsInEitherCase) {
    const auto plain = readNoteString("o4l32dd+e-", NoteSettings{});
    // Blanks may even split a number: "L3 2" must read as length 32, not as 3 followed by a stray
    // 2. "#" stands for the same sharp as "+".
    const auto spaced = readNoteString(" O 4\tL3 2 D d# E -\t", NoteSettings{});
    ASSERT_TRUE(plain.ok && spaced.ok) << spaced.error;
    ASSERT_EQ(plain.notes.size(), 3u);
    ASSERT_EQ(spaced.notes.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(spaced.notes[i].octave, 4);
        EXPECT_EQ(spaced.notes[i].length, 32);
        EXPECT_EQ(spaced.notes[i].semitone, plain.notes[i].semitone);
    }
    // Semitones count from C as 0, so D is 2 and its sharp 3, while E is 4 and its flat 3.
    EXPECT_EQ(plain.notes[1].semitone, 3);                                 // D sharp
    EXPECT_EQ(plain.notes[2].semitone, 3);                                 // E flat is D sharp
    EXPECT_EQ(readNoteString("d-", NoteSettings{}).notes[0].semitone, 1);  // D flat is C sharp
}

TEST(NoteString, SettingsAfterAStringFollowFromTheSettingsBeforeIt) {
    const auto settings = readNoteString("o2", NoteSettings{}).settings;
    EXPECT_EQ(settings.octave, 2);
    // The string sets only the octave, so the length keeps the 4 of the default settings.
    EXPECT_EQ(settings.length, 4);
}

TEST(NoteString, AnElementThatIsNoNotationIsRefusedWhereItStands) {
    const auto refused = readNoteString("o4 x", NoteSettings{});
    EXPECT_FALSE(refused.ok);
    // The offset counts from 0 and includes the skipped blank: "o", "4", " ", then "x" at 3.
    EXPECT_EQ(refused.errorAt, 3u);
}
