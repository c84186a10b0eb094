#include "services/clock_wait.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/machine.h"
#include "services/clock_random.h"

namespace services {

namespace {

// The reading moves in steps (hundredths, or clock ticks): once the time that was left has been
// slept, the rest of a step goes in slices this short, so the wait ends within a millisecond of
// the reading that a polling loop would have stopped at.
constexpr std::uint64_t shortestSleep = machine::timerHz / 1000;

}  // namespace

void sleepUntilElapsed(float startTime, float seconds) {
    for (;;) {
        // Exact: both readings are floats below 2^17, whose difference needs at most 47 bits.
        double elapsed = double(secondsSinceMidnight()) - startTime;
        if (elapsed < 0) elapsed += 86400;
        if (elapsed >= seconds) return;
        const auto left =
            static_cast<std::uint64_t>(std::ceil((seconds - elapsed) * machine::timerHz));
        machine::sleepUntil(machine::timerCycles() + std::max(left, shortestSleep));
    }
}

}  // namespace services
