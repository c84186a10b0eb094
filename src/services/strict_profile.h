// The strict profile's rules that its tests and fuzzer check directly; the rest of the profile
// is reached through its table, services::strictProfile.
#pragma once

#include <cstdint>
#include <string_view>

namespace services::strict {

// A line that is exactly one number, or nothing, is taken; anything else is refused.
enum class Outcome { number, refused, overflow };
struct Reading {
    Outcome outcome;
    float value;  // 0 unless outcome is number
};
Reading readNumber(std::string_view line);

// The scale in hertz: octave 6 halved and rounded, halves up.
std::uint32_t noteHertz(int octave, int semitone);

}  // namespace services::strict
