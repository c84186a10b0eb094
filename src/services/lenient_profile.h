// The routines of the lenient profile, for its table and its tests.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "services/note_string.h"
#include "services/tone_queue.h"

namespace services::lenient {

// The clock counts timer ticks; the generator is 32 bits wide, seeded with a single's bits.
float secondsSinceMidnight();
void seedRandom(std::uint32_t& state, double value);
double randomUnit(std::uint32_t& state);
std::uint64_t clockTicksForSeconds(int seconds);

// The number the line begins with, otherwise 0; nothing is refused.
float readNumber(std::string_view line);
float inputNumber(std::string_view prompt);

// The scale as timer divisors, octave 0 halved per octave, never below silenceDivisor.
std::uint32_t noteDivisor(int octave, int semitone);
std::vector<sound::TonePart> toneParts(const std::vector<sound::Note>& notes);
bool isReturnPoint(const sound::PlayerView& player);
inline constexpr std::uint32_t silenceDivisor = 36;

// Ends the program at once.
[[noreturn]] void breakKey();

}  // namespace services::lenient
