// The strict profile: a clock in hundredths behind a 24-bit random generator, a numeric prompt
// that refuses a line that is not exactly one number, and the tone scale in hertz.
#include "services/strict_profile.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/machine.h"
#include "services/extended.h"
#include "services/line_input.h"
#include "services/profile.h"
#include "services/program_end.h"
#include "services/screen.h"

namespace services::strict {

namespace {

// The twelve semitones of octave 6, in hertz; lower octaves halve them.
// clang-format off
constexpr std::uint32_t octave6Hertz[12] = {
    4186, 4435, 4699, 4978, 5274, 5588,  // C  C#  D  D#  E  F
    5920, 6272, 6645, 7040, 7459, 7902,  // F# G   G# A   A# B
};
// clang-format on

// A silence is this divisor, far above hearing.
constexpr std::uint32_t silenceDivisor = 18;

// Durations count in units of 1/400 second; u units are u + u/2 player ticks.
std::uint32_t ticksOfUnits(std::uint32_t units) {
    return units + units / 2;
}

}  // namespace

Reading readNumber(std::string_view line) {
    constexpr Reading refused{Outcome::refused, 0};
    std::size_t i = line.find_first_not_of(' ');
    if (i == std::string_view::npos) return {Outcome::number, 0};
    const console::ScannedNumber number = console::scanNumber(line.substr(i));
    if (number.digits == 0) return refused;
    i = line.find_first_not_of(' ', i + number.length);
    if (i != std::string_view::npos) return refused;
    if (std::isinf(number.value)) return {Outcome::overflow, 0};
    return {Outcome::number, number.value};
}

std::uint32_t noteHertz(int octave, int semitone) {
    const int halvings = 6 - octave;
    const std::uint32_t hertz = octave6Hertz[semitone];
    if (halvings == 0) return hertz;
    return (hertz + (1u << (halvings - 1))) >> halvings;  // nearest, halves upwards
}

namespace {

float secondsSinceMidnight() {
    const std::uint64_t hundredths = machine::nanosecondsSinceMidnight() / 10'000'000;
    return extended::secondsOfHundredths(std::int64_t(hundredths));
}

// The exclusive or of the double's two most significant 16-bit words replaces bits 8-23.
void seedRandom(std::uint32_t& state, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint32_t mixed = ((bits >> 48) ^ (bits >> 32)) & 0xFFFF;
    state = (state & 0xFF) | mixed << 8;
}

double randomUnit(std::uint32_t& state) {
    state = (state * 16598013u + 12820163u) & 0xFFFFFF;
    return static_cast<float>(state) / 16777216.0f;
}

std::uint64_t clockTicksForSeconds(int seconds) {
    // 18.2 ticks a second: 18 per second plus a fifth of a tick, remainders 3 and 4 rounding up.
    return 18 * std::uint64_t(seconds) + (std::uint64_t(seconds) + 2) / 5;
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

float inputNumber(std::string_view prompt) {
    for (;;) {
        console::printText(prompt);
        const Reading reading = readNumber(console::readLine({}));
        if (reading.outcome == Outcome::number) return reading.value;
        console::newLine();  // the row below the answer stays empty
        if (reading.outcome == Outcome::overflow) console::printLine("Overflow");
        console::printLine("Redo from start");
    }
}

// The break combination prints "*Break*" at the cursor and ends the program.
void breakKey() {
    console::printText("*Break*");
    endProgram();
}

}  // namespace

}  // namespace services::strict

namespace services {

const Profile strictProfile = {
    .name = "strict",
    .secondsSinceMidnight = strict::secondsSinceMidnight,
    .randomStart = 0x050000,
    .seedRandom = strict::seedRandom,
    .randomUnit = strict::randomUnit,
    .clockTicksForSeconds = strict::clockTicksForSeconds,
    .inputNumber = strict::inputNumber,
    .toneParts = strict::toneParts,
    .isReturnPoint = strict::isReturnPoint,
    .breakKey = strict::breakKey,
};

}  // namespace services
