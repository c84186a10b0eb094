// The note-string reader on any bytes and any settings it starts from: what it reads is in the
// notation's ranges, and blanks, letter case and where a string is cut in two change nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "check.h"
#include "services/note_string.h"

namespace {

bool sameNotes(const std::vector<sound::Note>& a, const std::vector<sound::Note>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].octave != b[i].octave || a[i].semitone != b[i].semitone ||
            a[i].length != b[i].length || a[i].tempo != b[i].tempo ||
            a[i].soundEighths != b[i].soundEighths)
            return false;
    return true;
}

bool sameSettings(const sound::NoteSettings& a, const sound::NoteSettings& b) {
    return a.octave == b.octave && a.length == b.length && a.tempo == b.tempo &&
           a.soundEighths == b.soundEighths;
}

bool sameReading(const sound::NoteStringReading& a, const sound::NoteStringReading& b) {
    return a.ok == b.ok &&
           (!a.ok || (sameNotes(a.notes, b.notes) && sameSettings(a.settings, b.settings)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    sound::NoteSettings start;
    start.octave = input.ConsumeIntegralInRange(0, 6);
    start.length = input.ConsumeIntegralInRange(1, 64);
    const std::size_t cut = input.ConsumeIntegral<std::uint16_t>();
    const std::string text = input.ConsumeRemainingBytesAsString();

    const sound::NoteStringReading reading = sound::readNoteString(text, start);
    if (reading.ok) {
        for (const sound::Note& note : reading.notes) {
            FUZZ_REQUIRE(note.octave >= 0 && note.octave <= 6);
            FUZZ_REQUIRE(note.semitone >= 0 && note.semitone <= 11);
            FUZZ_REQUIRE(note.length >= 1 && note.length <= 64);
            FUZZ_REQUIRE(note.tempo == start.tempo && note.soundEighths == start.soundEighths);
        }
        FUZZ_REQUIRE(reading.settings.octave >= 0 && reading.settings.octave <= 6);
        FUZZ_REQUIRE(reading.settings.length >= 1 && reading.settings.length <= 64);
        FUZZ_REQUIRE(reading.settings.tempo == start.tempo);
    } else {
        FUZZ_REQUIRE(!reading.error.empty());
        FUZZ_REQUIRE(reading.errorAt < text.size());
        FUZZ_REQUIRE(text[reading.errorAt] != ' ' && text[reading.errorAt] != '\t');
    }

    // Blanks and tabs are skipped anywhere, letters read in either case.
    std::string spread, upper;
    for (const char c : text) {
        spread += c;
        spread += c == 'x' ? "\t" : " ";
        upper += c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    }
    FUZZ_REQUIRE(sameReading(sound::readNoteString(" " + spread, start), reading));
    FUZZ_REQUIRE(sameReading(sound::readNoteString(upper, start), reading));

    // Two strings read one after the other, the second from the settings the first left, play
    // the notes of the two together.
    const std::string head = text.substr(0, cut % (text.size() + 1));
    const std::string tail = text.substr(head.size());
    const sound::NoteStringReading first = sound::readNoteString(head, start);
    if (!first.ok) return 0;
    const sound::NoteStringReading second = sound::readNoteString(tail, first.settings);
    if (!second.ok) return 0;
    FUZZ_REQUIRE(reading.ok);
    std::vector<sound::Note> both = first.notes;
    both.insert(both.end(), second.notes.begin(), second.notes.end());
    FUZZ_REQUIRE(sameNotes(reading.notes, both));
    FUZZ_REQUIRE(sameSettings(reading.settings, second.settings));
    return 0;
}
