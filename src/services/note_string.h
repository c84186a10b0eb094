// The note notation (letters, sharps and flats, octave and length), read into notes; both
// service profiles share it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sound {

// The player settings that stay from one note string to the next.
struct NoteSettings {
    int octave = 4;   // 0-6
    int length = 4;   // 1-64: a note lasts 1/length of a whole note
    int tempo = 120;  // quarter notes per minute; the notation the program uses never changes it
    int soundEighths = 7;  // normal articulation: a note sounds for 7/8 of its time
};

struct Note {
    int octave;    // 0-6
    int semitone;  // 0 (C) to 11 (B) within the octave
    int length;
    int tempo;
    int soundEighths;
};

struct NoteStringReading {
    std::vector<Note> notes;
    NoteSettings settings;  // the settings after the string
    bool ok = true;
    std::size_t errorAt = 0;  // when not ok: the offset of the element that is not notation
    std::string error;        // and what is wrong with it
};

// Reads a note string from the given settings. It never fails the program and keeps no state,
// so that anything (a fuzzer too) can call it with any bytes; playNotes decides what an error
// means.
//   a-g (either case)       a note in the current octave and length
//   + or # after a letter   sharp; - after a letter: flat (c-, f-, b+, e+ are not notation)
//   o0 ... o6               current octave
//   l1 ... l64              current length
//   blanks and tabs         skipped anywhere, also inside an element ("o 3", "l2 1")
NoteStringReading readNoteString(std::string_view text, const NoteSettings& start);

}  // namespace sound
