// The time of day and the pseudo-random generator, through the program's profile.
#pragma once

#include <cstdint>

namespace services {

// Seconds since midnight, single precision.
float secondsSinceMidnight();
void seedRandom(double value);
// A number in [0, 1).
double randomUnit();
// The generator's state, for checking the seeding rule.
std::uint32_t randomState();
// The clock ticks that a wait of whole seconds lasts.
std::uint64_t clockTicksForSeconds(int seconds);

}  // namespace services
