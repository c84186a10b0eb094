// The timer: cycles on the steady clock since the machine started, the time of day, and the
// logic's sleeps.
#pragma once

#include <chrono>
#include <cstdint>

// When the timer reaches this count: a wait until then never ends before it.
std::chrono::steady_clock::time_point timeOfCycles(std::uint64_t cycles);
