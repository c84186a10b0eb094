// A service profile: the few routines in which the strict and the lenient profile differ. Each
// program's main names one; the common services call through it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "services/note_string.h"
#include "services/tone_queue.h"

namespace services {

struct Profile {
    std::string_view name;
    // The clock and the random generator behind it.
    float (*secondsSinceMidnight)();
    std::uint32_t randomStart;
    void (*seedRandom)(std::uint32_t& state, double value);
    double (*randomUnit)(std::uint32_t& state);
    // The clock ticks that a wait of whole seconds lasts.
    std::uint64_t (*clockTicksForSeconds)(int seconds);
    // The numeric prompt.
    float (*inputNumber)(std::string_view prompt);
    // The tone player: the queue parts of notes, and the point at which playNotes returns.
    std::vector<sound::TonePart> (*toneParts)(const std::vector<sound::Note>& notes);
    sound::ReturnPoint isReturnPoint;
    // What the break combination (Ctrl+Break) does; it ends the program.
    void (*breakKey)();
};

extern const Profile strictProfile;
extern const Profile lenientProfile;

}  // namespace services
