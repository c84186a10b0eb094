// The lenient profile: a clock counted in timer ticks behind a 32-bit random generator, a
// numeric prompt that reads the number a line begins with, and the tone scale as timer divisors.
#include "services/lenient_profile.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/machine.h"
#include "services/extended.h"
#include "services/line_input.h"
#include "services/profile.h"
#include "services/program_end.h"
#include "services/screen.h"

namespace services::lenient {

namespace {

// The octave-0 timer divisors of the twelve semitones; higher octaves halve them.
// clang-format off
constexpr std::uint32_t octave0Divisor[12] = {
    18078, 17016, 16070, 15225, 14463, 13559,  // C  C#  D  D#  E  F
    12761, 12052, 11418, 10847, 10220,  9642,  // F# G   G# A   A# B
};
// clang-format on
// The smallest divisor, far above hearing, which is also what a silence plays.
constexpr std::uint32_t silenceDivisor = 36;

}  // namespace

float readNumber(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return 0;
    const console::ScannedNumber number = console::scanNumber(line.substr(first));
    if (number.digits == 0) return 0;
    // Beyond the range of single precision the reading stops at the largest single.
    if (std::isinf(number.value)) return std::copysign(FLT_MAX, number.value);
    return number.value;
}

std::uint32_t noteDivisor(int octave, int semitone) {
    const std::uint32_t divisor = octave0Divisor[semitone] >> octave;
    return divisor < silenceDivisor ? silenceDivisor : divisor;
}

namespace {

float secondsSinceMidnight() {
    // The clock counts 1573040 ticks a day (1193180 / 65536 a second).
    const std::uint64_t microseconds = machine::nanosecondsSinceMidnight() / 1000;
    const std::uint64_t ticks = microseconds * 19663 / 1'080'000'000;
    return extended::secondsOfClockTicks(std::int64_t(ticks));
}

void seedRandom(std::uint32_t& state, double value) {
    const float single = static_cast<float>(value);
    std::memcpy(&state, &single, sizeof state);
}

double randomUnit(std::uint32_t& state) {
    state = state * 134775813u + 1u;
    return static_cast<double>(state >> 1) / 2147483648.0;
}

std::uint64_t clockTicksForSeconds(int seconds) {
    return static_cast<std::uint64_t>(std::llround(seconds * 18.20648193359375));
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

float inputNumber(std::string_view prompt) {
    console::printText(prompt);
    return readNumber(console::readLine({.leftArrowErases = true, .escapeClears = true}));
}

// The break combination ends the program at once.
void breakKey() {
    endProgram();
}

}  // namespace

}  // namespace services::lenient

namespace services {

const Profile lenientProfile = {
    .name = "lenient",
    .secondsSinceMidnight = lenient::secondsSinceMidnight,
    .randomStart = 0,
    .seedRandom = lenient::seedRandom,
    .randomUnit = lenient::randomUnit,
    .clockTicksForSeconds = lenient::clockTicksForSeconds,
    .inputNumber = lenient::inputNumber,
    .toneParts = lenient::toneParts,
    .isReturnPoint = lenient::isReturnPoint,
    .breakKey = lenient::breakKey,
};

}  // namespace services
