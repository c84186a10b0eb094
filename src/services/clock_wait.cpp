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
        long double elapsed = static_cast<long double>(secondsSinceMidnight()) - startTime;
        if (elapsed < 0) elapsed += 86400;
        if (elapsed >= seconds) return;
        const auto left =
            static_cast<std::uint64_t>(std::ceil((seconds - elapsed) * machine::timerHz));
        machine::sleepUntil(machine::timerCycles() + std::max(left, shortestSleep));
    }
}

}  // namespace services
