// The tone player of the strict profile: the scale in hertz, durations in 1/400 second.
#include <cstdint>

#include "platform/machine.h"
#include "services/strict_profile.h"

namespace services::strict {

namespace {

// The twelve semitones of octave 6, in hertz; lower octaves halve them.
// clang-format off
constexpr std::uint32_t octave6Hertz[12] = {
    4186, 4435, 4699, 4978, 5274, 5588,  // C  C#  D  D#  E  F
    5920, 6272, 6645, 7040, 7459, 7902,  // F# G   G# A   A# B
};
// clang-format on

// Durations count in units of 1/400 second; u units are u + u/2 player ticks.
std::uint32_t ticksOfUnits(std::uint32_t units) {
    return units + units / 2;
}

}  // namespace

std::uint32_t noteHertz(int octave, int semitone) {
    const int halvings = 6 - octave;
    const std::uint32_t hertz = octave6Hertz[semitone];
    if (halvings == 0) return hertz;
    return (hertz + (1u << (halvings - 1))) >> halvings;  // nearest, halves upwards
}

// A note of tempo T and length n lasts 96000 / (T × n) units: 7/8 of them sound (at least
// one), the rest are silent.
std::vector<sound::TonePart> toneParts(const std::vector<sound::Note>& notes) {
    std::vector<sound::TonePart> parts;
    for (const sound::Note& note : notes) {
        const std::uint32_t divisor =
            machine::nominalTimerHz / noteHertz(note.octave, note.semitone);
        const auto time = std::uint32_t(96000 / (note.tempo * note.length));
        std::uint32_t sound = time * std::uint32_t(note.soundEighths) / 8;
        if (sound < 1) sound = 1;
        const std::uint32_t silence = time / 8;
        parts.push_back({divisor, ticksOfUnits(sound), true, true});
        if (silence > 0) parts.push_back({silenceDivisor, ticksOfUnits(silence), false, false});
    }
    return parts;
}

// At most one note waiting to start, and at most one tick left of the part playing.
bool isReturnPoint(const sound::PlayerView& player) {
    return player.notesWaiting <= 1 && (!player.playing || player.ticksLeft <= 1);
}

}  // namespace services::strict
