#include "services/keyboard.h"

#include <deque>
#include <string>

#include "platform/machine.h"
#include "services/break_key.h"
#include "services/clock_random.h"

namespace {

std::deque<std::string> keyBuffer;

// Moves the key strings typed since the last call into the buffer; a full buffer drops them,
// as it would have when they were typed, since nothing leaves the buffer in between.
void collectKeys() {
    if (machine::breakRequested()) handleBreakKey();
    std::string key;
    while (machine::takeKeyString(key))
        if (keyBuffer.size() < keyBufferSize) keyBuffer.push_back(std::move(key));
}

}  // namespace

int keysWaiting() {
    collectKeys();
    return int(keyBuffer.size());
}

void resetKeyboard() {
    keyBuffer.clear();
}

std::string pollKey() {
    collectKeys();
    if (keyBuffer.empty()) return {};
    std::string key = std::move(keyBuffer.front());
    keyBuffer.pop_front();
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
        until = (currentTick + clockTicksForSeconds(seconds)) * machine::cyclesPerClockTick;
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
