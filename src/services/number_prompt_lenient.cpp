/*
 * Reads a typed number leniently: the longest numeric start of the line counts, the rest is
 * ignored, and a line without one gives 0. Every line thus yields a value, so inputNumber prints
 * its prompt once and never asks again.
 */
#include <cfloat>
#include <cmath>
#include <string>

#include "services/lenient_profile.h"
#include "services/line_input.h"
#include "services/screen.h"

namespace services::lenient {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

float readNumber(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    std::string decimal;
    // Returns the length of the run it copied, which tells a missing number from a typed 0.
    const auto copyDigits = [&] {
        const std::size_t first = i;
        while (i < line.size() && isDigit(line[i]))
            decimal += line[i++];
        return i - first;
    };

    if (i < line.size() && (line[i] == '+' || line[i] == '-')) decimal += line[i++];
    std::size_t digits = copyDigits();
    if (i < line.size() && line[i] == '.') {
        decimal += line[i++];
        digits += copyDigits();
    }
    // Digits on either side of the point count, so "5." and ".5" are numbers, while "-" or "."
    // gives 0.
    if (digits == 0) return 0;
    if (i < line.size() && std::string_view("EeDd").find(line[i]) != std::string_view::npos) {
        // An exponent counts only with its digits; "1e" and "1e+" read as 1.
        const std::size_t mantissaLength = decimal.size();
        // D marks an exponent as E does: "1D2" is converted as "1e2".
        decimal += 'e';
        ++i;
        if (i < line.size() && (line[i] == '+' || line[i] == '-')) decimal += line[i++];
        if (copyDigits() == 0) decimal.resize(mantissaLength);
    }
    // Beyond the range of single precision the reading stops at the largest single.
    const float value = console::nearestSingle(decimal);
    // The sign is kept: "-1e39" gives -FLT_MAX.
    if (std::isinf(value)) return std::copysign(FLT_MAX, value);
    return value;
}

float inputNumber(std::string_view prompt) {
    console::printText(prompt);
    return readNumber(console::readLine({.leftArrowErases = true, .escapeClears = true}));
}

}  // namespace services::lenient
