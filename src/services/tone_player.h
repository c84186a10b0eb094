// Plays a tune written as a note string on the square-wave tone generator.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "services/note_string.h"
#include "services/tone_queue.h"

// Queues the notes and returns while the end of the tune still plays, at the profile's point
// of return. An element outside the notation stops the program with a message naming the string.
void playNotes(std::string_view notes);

// Back to the state at program start (queue empty, octave 4, length 4, tempo 120, normal
// articulation): the tests run many programs in one process.
void resetTonePlayer();

// The profile's arithmetic, without any state: the queue parts of these notes, in order.
std::vector<TonePart> tonePartsOf(const std::vector<Note>& notes);
// The profile's point of return of playNotes.
bool isReturnPoint(const PlayerView& player);
// The divisor of a silence: far above hearing on the PC (strict 18, lenient 36).
extern const std::uint32_t silenceDivisor;

// Strict profile only: the note's frequency in hertz, octave 6 halved and rounded, halves up.
std::uint32_t strictNoteHertz(int octave, int semitone);
// Lenient profile only: the note's timer divisor, never below 36.
std::uint32_t lenientNoteDivisor(int octave, int semitone);
