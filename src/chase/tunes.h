// The two tunes the program plays.
#pragma once

#include <string_view>

namespace chase {

// Nine notes of length 1/21 in octave 3, up and down again.
inline constexpr std::string_view openingTune = "l21o3cc+dd+ee-dd-c";
// One short D: after an image while waiting is on, and in the parameter entry.
inline constexpr std::string_view beepTune = "o4l32d";

}  // namespace chase
