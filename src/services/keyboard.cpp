#include "services/keyboard.h"

#include <string>

#include "platform/machine.h"
#include "services/clock_random.h"
#include "services/context.h"

namespace console {

namespace {

// Moves the key strings typed since the last call into the buffer; a full buffer drops them,
// as it would have when they were typed, since nothing leaves the buffer in between.
void collectKeys() {
    if (machine::breakRequested()) services::profile().breakKey();
    auto& buffer = services::context.console.keyBuffer;
    std::string key;
    while (machine::takeKeyString(key))
        if (buffer.size() < keyBufferSize) buffer.push_back(std::move(key));
}

}  // namespace

int keysWaiting() {
    collectKeys();
    return int(services::context.console.keyBuffer.size());
}

std::string pollKey() {
    collectKeys();
    auto& buffer = services::context.console.keyBuffer;
    if (buffer.empty()) return {};
    std::string key = std::move(buffer.front());
    buffer.pop_front();
    return key;
}

void waitKeyOrTimeout(int seconds) {
    if (seconds < 0) machine::fail("waitKeyOrTimeout(" + std::to_string(seconds) + "): negative");
    collectKeys();
    const std::uint64_t seenPresses = machine::keyPressCount();
    std::uint64_t until = 0;
    if (seconds > 0) {
        // Counted in clock ticks: the first one may come at any moment of the current period.
        const std::uint64_t currentTick = machine::timerCycles() / machine::cyclesPerClockTick;
        until =
            (currentTick + services::clockTicksForSeconds(seconds)) * machine::cyclesPerClockTick;
    }
    machine::waitForKeyPress(seenPresses, until);
    collectKeys();
}

std::string pollKeyUntil(std::uint64_t untilCycles) {
    for (;;) {
        // Counted before the buffer is looked at, so that a press in between still wakes us.
        const std::uint64_t seenPresses = machine::keyPressCount();
        std::string key = pollKey();
        if (!key.empty() || machine::timerCycles() >= untilCycles) return key;
        machine::waitForKeyPress(seenPresses, untilCycles);
    }
}

}  // namespace console
