// The tone player of the lenient profile: the scale as timer divisors, durations in ticks.
#include <cstdint>

#include "services/tone_player.h"

namespace {

// The octave-0 timer divisors of the twelve semitones; higher octaves halve them.
constexpr std::uint32_t octave0Divisor[12] = {
    18078, 17016, 16070, 15225, 14463, 13559,  // C  C#  D  D#  E  F
    12761, 12052, 11418, 10847, 10220, 9642,   // F# G   G# A   A# B
};
constexpr std::uint32_t smallestDivisor = 36;

}  // namespace

// A silence is played as the smallest divisor, far above hearing; here it is simply silent.
extern const std::uint32_t silenceDivisor = smallestDivisor;

std::uint32_t lenientNoteDivisor(int octave, int semitone) {
    const std::uint32_t divisor = octave0Divisor[semitone] >> octave;
    return divisor < smallestDivisor ? smallestDivisor : divisor;
}

std::vector<TonePart> tonePartsOf(const std::vector<Note>& notes) {
    std::vector<TonePart> parts;
    for (const Note& note : notes) {
        // The whole-note rule: a whole note lasts 139825 / T ticks, a note 1/n of it (step 2).
        const auto whole = std::uint32_t(139825 / note.tempo);
        const std::uint32_t time = whole / std::uint32_t(note.length);
        const std::uint32_t silence = time * std::uint32_t(8 - note.soundEighths) / 8;
        const std::uint32_t sound = time - silence;
        // One entry of the profile: the divisor, the sounding and the silent ticks.
        parts.push_back({lenientNoteDivisor(note.octave, note.semitone), sound, true, true});
        if (silence > 0) parts.push_back({silenceDivisor, silence, false, false});
    }
    return parts;
}

// No entry waiting, and at most 10 ticks left of the part sounding; the silence that follows
// it is not counted (step 3).
bool isReturnPoint(const PlayerView& player) {
    return player.notesWaiting == 0 && (!player.sounding || player.ticksLeft <= 10);
}

void playNotes(std::string_view notes) {
    playParts(tonePartsOf(readNotesOrFail(notes)), isReturnPoint);
}
