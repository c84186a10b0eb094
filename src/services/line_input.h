// What both profiles' numeric prompts share: reading one typed line at the text cursor, and
// turning decimal text into the nearest single-precision number.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace console {

inline constexpr std::size_t longestLine = 255;

// The editing keys a profile adds to Backspace.
struct LineKeys {
    bool leftArrowErases = false;
    bool escapeClears = false;
};

// Reads a line typed at the text cursor. Printable characters echo there in the text colour
// and a cursor blinks where the next one goes; Backspace removes the last one; characters
// beyond longestLine are ignored. ENTER ends the line and leaves the text cursor at column 1
// of the row below it, scrolling rows 1–29 as printLine does.
std::string readLine(LineKeys editing);

// The nearest single to a number written as an optional sign, digits with an optional point
// and an optional exponent ("e", an optional sign, digits): rounded once, ties to even;
// infinity when it rounds beyond the largest single.
float nearestSingle(const std::string& decimal);

// The number at the start of the text, as both profiles write numbers: an optional sign,
// digits with at most one point, and an exponent (E or D in either case, an optional sign and
// digits) that counts only when it has digits.
struct ScannedNumber {
    std::size_t length;  // characters that belong to the number
    std::size_t digits;  // digits before the exponent; none means there is no number
    float value;         // nearest single, infinity beyond the largest
};
ScannedNumber scanNumber(std::string_view text);

}  // namespace console
