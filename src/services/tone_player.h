// Plays a tune written as a note string on the square-wave tone generator.
#pragma once

#include <string_view>

namespace sound {

// Queues the notes and returns while the end of the tune still plays, at the profile's point
// of return. An element outside the notation stops the program with a message naming the string.
void playNotes(std::string_view notes);

}  // namespace sound
