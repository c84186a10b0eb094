/*
 * Turns steady-clock time into timer cycles and back, both counted from sdl.clock.start. Sleeps
 * take an absolute count, so lateness in one does not add to the next. Only the time of day reads
 * the system clock.
 */
#include "platform/sdl/sdl_clock.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "platform/machine.h"
#include "platform/sdl/sdl_ending.h"
#include "platform/sdl/sdl_record.h"
#include "platform/sdl/sdl_system.h"

std::chrono::steady_clock::time_point timeOfCycles(std::uint64_t cycles) {
    // A cycle lasts about 838.1 ns, so whole nanoseconds can fall short of the count; one more
    // makes up for it.
    return sdl.clock.start + std::chrono::nanoseconds(machine::nanosecondsOfCycles(cycles) + 1);
}

namespace machine {

std::uint64_t timerCycles() {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - sdl.clock.start)
            .count();
    return cyclesOfNanoseconds(std::uint64_t(elapsed));
}

std::uint64_t nanosecondsSinceMidnight() {
    using namespace std::chrono;
    const auto sinceEpoch = system_clock::now().time_since_epoch();
    const auto wholeSeconds = floor<seconds>(sinceEpoch);
    const std::tm local = localTime(std::time_t(wholeSeconds.count()));
    // A leap second (60) counts as 59, which keeps the result below 24 hours.
    const std::uint64_t secondsToday = std::uint64_t(local.tm_hour) * 3600 +
                                       std::uint64_t(local.tm_min) * 60 +
                                       std::uint64_t(std::min(local.tm_sec, 59));
    return secondsToday * 1'000'000'000 +
           std::uint64_t(duration_cast<nanoseconds>(sinceEpoch - wholeSeconds).count());
}

void sleepUntil(std::uint64_t cycles) {
    // Does not return once an end is requested.
    stopLogicIfEnding();
    sdl.logicWaits();
    std::this_thread::sleep_until(timeOfCycles(cycles));
}

}  // namespace machine
