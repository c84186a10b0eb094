// The routines of the strict profile, for its table and its tests.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "services/note_string.h"
#include "services/tone_queue.h"

namespace services::strict {

// The clock reads hundredths; the generator is 24 bits wide.
float secondsSinceMidnight();
void seedRandom(std::uint32_t& state, double value);
double randomUnit(std::uint32_t& state);
std::uint64_t clockTicksForSeconds(int seconds);

// A line that is exactly one number, or nothing, is taken; anything else is refused.
enum class Outcome { number, refused, overflow };
struct Reading {
    Outcome outcome;
    float value;  // 0 unless outcome is number
};
Reading readNumber(std::string_view line);
float inputNumber(std::string_view prompt);

// The scale in hertz: octave 6 halved and rounded, halves up.
std::uint32_t noteHertz(int octave, int semitone);
std::vector<sound::TonePart> toneParts(const std::vector<sound::Note>& notes);
bool isReturnPoint(const sound::PlayerView& player);
// A silence is this divisor, far above hearing.
inline constexpr std::uint32_t silenceDivisor = 18;

// Prints "*Break*" at the cursor and ends the program.
[[noreturn]] void breakKey();

}  // namespace services::strict
