// Time of day and the pseudo-random generator; each profile has its own.
#pragma once

#include <cstdint>

// Seconds since midnight, single precision.
float secondsSinceMidnight();
void seedRandom(double value);
// A number in [0, 1).
double randomUnit();
// The generator's state, for checking the seeding rule.
std::uint32_t randomState();
// Back to the state at program start: the tests run many programs in one process.
void resetRandom();
// The clock ticks that a wait of whole seconds lasts.
std::uint64_t clockTicksForSeconds(int seconds);
