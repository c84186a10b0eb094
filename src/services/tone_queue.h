// The note queue and the player that both service profiles share: the profile decides what
// goes into the queue and when playNotes may return; this plays it on the player tick.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "services/note_string.h"

namespace sound {

// One entry of the queue as it plays: a note's sound or the silence after it.
struct TonePart {
    std::uint32_t divisor;  // the tone generator's divisor; for a silence the profile's silent one
    std::uint32_t ticks;    // player ticks, at least 1
    bool sounding;          // false: a silence, which is silent whatever the divisor
    bool startsNote;        // the first part of a note (its sound)
};

// What the profile's point of return looks at, taken under the queue's lock.
struct PlayerView {
    std::size_t notesWaiting;  // parts that start a note and have not started yet
    bool playing;              // a part is playing now
    bool sounding;             // the part playing is a sound
    std::uint32_t ticksLeft;   // of the part playing, this tick included
};
using ReturnPoint = bool (*)(const PlayerView&);

// The player's state. The player tick runs on the sound clock's thread and reads it under the
// queue's lock; the settings belong to the logic thread alone.
struct PlayerState {
    std::deque<TonePart> queue;
    bool running = false;  // started and not yet run empty
    bool playing = false;  // a part is playing
    TonePart current{};
    std::uint32_t ticksLeft = 0;
    // The point of return a blocking playNotes waits for, checked at every tick: the sound
    // clock ticks the player several times a buffer, and the point may hold for one tick only.
    ReturnPoint awaitedReturn = nullptr;
    bool returnReached = false;
    // The octave and length set by one string stay for the next.
    NoteSettings settings;
};

// The tick the machine calls on the sound clock's thread; false once the player has run empty.
bool playerTick();

// Reads the string from the current settings, or stops the program with a message that names
// the string (an element outside the notation is a programming error).
std::vector<Note> readNotesOrFail(std::string_view notes);

// Appends the parts behind whatever still plays and starts the player if it is idle; its first
// part starts at the next player tick. Then blocks, a player tick at a time, until the point
// of return holds.
void playParts(const std::vector<TonePart>& parts, ReturnPoint returnPoint);

// The tone generator's frequency for a divisor.
inline double toneHz(std::uint32_t divisor) {
    return double(machine::nominalTimerHz) / double(divisor);
}

}  // namespace sound
