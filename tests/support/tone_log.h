// Reading the virtual machine's tone log as notes, for the tone player's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/machine.h"
#include "platform/virtual/virtual_machine.h"
#include "program_runner.h"

struct Sounded {
    std::uint64_t tick;  // the player tick at which the note starts
    double hz;
    std::uint64_t soundTicks;
    std::uint64_t silenceTicks;  // up to the next change of the tone generator
};

// The notes in the tone log from a tick on: each sound with the silence after it.
inline std::vector<Sounded> notesInLog(std::uint64_t fromTick) {
    std::vector<Sounded> notes;
    const auto& log = virtual_machine::toneLog();
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].playerTick < fromTick || log[i].frequencyHz == 0) continue;
        EXPECT_LT(i + 1, log.size()) << "a note that never stops";
        if (i + 1 >= log.size()) break;
        EXPECT_EQ(log[i + 1].frequencyHz, 0) << "a note straight after another";
        const std::uint64_t end = log[i + 1].playerTick;
        const std::uint64_t next = i + 2 < log.size() ? log[i + 2].playerTick : end;
        notes.push_back(
            {log[i].playerTick, log[i].frequencyHz, end - log[i].playerTick, next - end});
    }
    return notes;
}

// The tone generator's frequency for a timer divisor.
inline double toneOfDivisor(std::uint32_t divisor) {
    return double(machine::nominalTimerHz) / double(divisor);
}

// Lets the player run for the given ticks without the program doing anything.
inline void playOn(std::uint64_t ticks) {
    machine::sleepUntil(virtual_machine::now() + ticks * machine::cyclesPerPlayerTick);
}
