// Clock and random numbers of the lenient profile: a 32-bit linear congruential generator
// seeded with the bits of a single, and a clock counted in timer ticks.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/machine.h"
#include "services/lenient_profile.h"

namespace services::lenient {

float secondsSinceMidnight() {
    // The clock counts 1573040 ticks a day (1193180 / 65536 a second).
    const std::uint64_t microseconds = machine::nanosecondsSinceMidnight() / 1000;
    const std::uint64_t ticks = microseconds * 19663 / 1'080'000'000;
    return static_cast<float>(static_cast<long double>(ticks) * 0.05492549321979919L);
}

void seedRandom(std::uint32_t& state, double value) {
    const float single = static_cast<float>(value);
    std::memcpy(&state, &single, sizeof state);
}

double randomUnit(std::uint32_t& state) {
    state = state * 134775813u + 1u;
    return static_cast<double>(state >> 1) / 2147483648.0;
}

std::uint64_t clockTicksForSeconds(int seconds) {
    return static_cast<std::uint64_t>(std::llround(seconds * 18.20648193359375));
}

}  // namespace services::lenient
