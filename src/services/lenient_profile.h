// The lenient profile's rules that its tests and fuzzer check directly; the rest of the profile
// is reached through its table, services::lenientProfile.
#pragma once

#include <cstdint>
#include <string_view>

namespace services::lenient {

// The number the line begins with, otherwise 0; nothing is refused.
float readNumber(std::string_view line);

// The scale as timer divisors: octave 0 halved per octave, never below 36.
std::uint32_t noteDivisor(int octave, int semitone);

}  // namespace services::lenient
