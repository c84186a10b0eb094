/*
 * Forwards clock and random calls to the active profile, keeping the generator's state in the
 * shared context; startServices must have set a profile first.
 */
#include "services/clock_random.h"

#include "services/context.h"

namespace services {

float secondsSinceMidnight() {
    return profile().secondsSinceMidnight();
}
void seedRandom(double value) {
    profile().seedRandom(context.randomState, value);
}
double randomUnit() {
    return profile().randomUnit(context.randomState);
}
std::uint32_t randomState() {
    return context.randomState;
}
std::uint64_t clockTicksForSeconds(int seconds) {
    return profile().clockTicksForSeconds(seconds);
}

}  // namespace services
