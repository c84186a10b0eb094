// A wait measured on the time of day that sleeps instead of polling the clock.
#pragma once

namespace services {

// Returns once secondsSinceMidnight() reads at least the given seconds after startTime, an
// earlier reading. A reading below startTime has passed midnight and counts on from 86400.
void sleepUntilElapsed(float startTime, float seconds);

}  // namespace services
