// The tone player of the lenient profile: the scale as timer divisors, durations in ticks.
#include <cstdint>

#include "services/lenient_profile.h"

namespace services::lenient {

namespace {

// The octave-0 timer divisors of the twelve semitones; higher octaves halve them.
// clang-format off
constexpr std::uint32_t octave0Divisor[12] = {
    18078, 17016, 16070, 15225, 14463, 13559,  // C  C#  D  D#  E  F
    12761, 12052, 11418, 10847, 10220,  9642,  // F# G   G# A   A# B
};
// clang-format on

}  // namespace

std::uint32_t noteDivisor(int octave, int semitone) {
    const std::uint32_t divisor = octave0Divisor[semitone] >> octave;
    return divisor < silenceDivisor ? silenceDivisor : divisor;
}

// A whole note lasts 139825 / T ticks and a note 1/n of it; an eighth of that is silent.
std::vector<sound::TonePart> toneParts(const std::vector<sound::Note>& notes) {
    std::vector<sound::TonePart> parts;
    for (const sound::Note& note : notes) {
        const auto whole = std::uint32_t(139825 / note.tempo);
        const std::uint32_t time = whole / std::uint32_t(note.length);
        const std::uint32_t silence = time * std::uint32_t(8 - note.soundEighths) / 8;
        const std::uint32_t sound = time - silence;
        parts.push_back({noteDivisor(note.octave, note.semitone), sound, true, true});
        if (silence > 0) parts.push_back({silenceDivisor, silence, false, false});
    }
    return parts;
}

// No entry waiting, and at most 10 ticks left of the part sounding; the silence that follows
// it is not counted.
bool isReturnPoint(const sound::PlayerView& player) {
    return player.notesWaiting == 0 && (!player.sounding || player.ticksLeft <= 10);
}

}  // namespace services::lenient
