// Plays a tune written as a note string on the square-wave tone generator.
#pragma once

#include <string_view>

// Queues the notes and returns while the end of the tune still plays.
void playNotes(std::string_view notes);

// Back to the state at program start: the tests run many programs in one process.
void resetTonePlayer();
