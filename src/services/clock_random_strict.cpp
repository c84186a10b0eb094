// Clock and random numbers of the strict profile: a 24-bit linear congruential generator.
#include <cstdint>
#include <cstring>

#include "platform/machine.h"
#include "services/strict_profile.h"

namespace services::strict {

float secondsSinceMidnight() {
    const std::uint64_t hundredths = machine::nanosecondsSinceMidnight() / 10'000'000;
    return static_cast<float>(static_cast<long double>(hundredths) / 100);
}

// The exclusive or of the double's two most significant 16-bit words replaces bits 8-23.
void seedRandom(std::uint32_t& state, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint32_t mixed = ((bits >> 48) ^ (bits >> 32)) & 0xFFFF;
    state = (state & 0xFF) | mixed << 8;
}

double randomUnit(std::uint32_t& state) {
    state = (state * 16598013u + 12820163u) & 0xFFFFFF;
    return static_cast<float>(state) / 16777216.0f;
}

std::uint64_t clockTicksForSeconds(int seconds) {
    // 18.2 ticks a second: 18 per second plus a fifth of a tick, remainders 3 and 4 rounding up.
    return 18 * std::uint64_t(seconds) + (std::uint64_t(seconds) + 2) / 5;
}

}  // namespace services::strict
