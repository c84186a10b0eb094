/*
 * Translates a text of note letters and settings into notes, each carrying the octave, length,
 * tempo and sound share in force where it stands. The text is first stripped of blanks and lowered
 * in case, then read element by element from left to right. The first element that breaks the
 * notation stops the reading, with its offset in the original text; notes and settings read before
 * it stay in the result.
 */
#include "services/note_string.h"

#include <cctype>

namespace sound {

namespace {

// Semitones of the letters a-g above C.
constexpr int letterSemitone[7] = {9, 11, 0, 2, 4, 5, 7};

// The string without its blanks and tabs, each character with its offset in the original.
struct Reader {
    // Has one entry fewer than offsets, whose extra entry makes offset() valid at the end too.
    std::string chars;
    std::vector<std::size_t> offsets;
    std::size_t at = 0;

    // Dropping blanks lets "l 1 6" read as "l16". The cast matters because tolower is undefined
    // for negative char values.
    explicit Reader(std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == ' ' || text[i] == '\t') continue;
            chars.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(text[i]))));
            offsets.push_back(i);
        }
        offsets.push_back(text.size());  // the offset of the end
    }
    bool atEnd() const { return at == chars.size(); }
    // The '\0' at the end is neither digit nor sign, so callers can look ahead without testing for
    // the end.
    char peek() const { return atEnd() ? '\0' : chars[at]; }
    std::size_t offset() const { return offsets[at]; }
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

NoteStringReading readNoteString(std::string_view text, const NoteSettings& start) {
    NoteStringReading reading;
    reading.settings = start;
    Reader in(text);
    const auto refuse = [&](std::size_t at, std::string what) {
        reading.ok = false;
        reading.errorAt = at;
        reading.error = std::move(what);
        return reading;
    };
    while (!in.atEnd()) {
        const std::size_t elementAt = in.offset();
        const char c = in.peek();
        ++in.at;
        if (c >= 'a' && c <= 'g') {
            int semitone = letterSemitone[c - 'a'];
            if (in.peek() == '+' || in.peek() == '#') {
                // Together with the flat rule this keeps semitones within 0-11: a sharp b would be
                // 12, a flat c -1.
                if (c == 'b' || c == 'e') return refuse(elementAt, "no sharp of this letter");
                ++semitone;
                ++in.at;
            } else if (in.peek() == '-') {
                if (c == 'c' || c == 'f') return refuse(elementAt, "no flat of this letter");
                --semitone;  // the sharp of the letter below
                ++in.at;
            }
            // The settings are copied into the note, so a later o or l affects only the notes
            // after it.
            const NoteSettings& s = reading.settings;
            reading.notes.push_back({s.octave, semitone, s.length, s.tempo, s.soundEighths});
        } else if (c == 'o' || c == 'l') {
            if (!isDigit(in.peek())) return refuse(elementAt, "a number must follow");
            int value = 0;
            // Stops once the value passes 1000, so a long run of digits cannot overflow. "l10010"
            // stops at 1001 with a digit left and is refused below; "l1001" falls to the range
            // check.
            while (isDigit(in.peek()) && value <= 1000) {
                value = value * 10 + (in.peek() - '0');
                ++in.at;
            }
            if (isDigit(in.peek())) return refuse(elementAt, "number out of range");
            if (c == 'o') {
                if (value > 6) return refuse(elementAt, "octave out of range 0-6");
                reading.settings.octave = value;
            } else {
                if (value < 1 || value > 64) return refuse(elementAt, "length out of range 1-64");
                reading.settings.length = value;
            }
        } else {
            return refuse(elementAt, "not an element of the notation");
        }
    }
    return reading;
}

}  // namespace sound
