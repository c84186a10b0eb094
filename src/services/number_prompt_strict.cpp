/*
 * Reads a typed number strictly: apart from spaces around it, the whole line must be one number.
 * readNumber sorts the line into number, overflow or refused, and inputNumber repeats the prompt
 * until it gets a number.
 */
#include <cmath>
#include <string>

#include "services/line_input.h"
#include "services/screen.h"
#include "services/strict_profile.h"

namespace services::strict {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

Reading readNumber(std::string_view line) {
    constexpr Reading refused{Outcome::refused, 0};
    std::size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < line.size() && line[i] == ' ')
            ++i;
    };
    const auto copyDigits = [&](std::string& to) {
        const std::size_t first = i;
        while (i < line.size() && isDigit(line[i]))
            to += line[i++];
        return i - first;
    };

    skipBlanks();
    // An empty or blank line is accepted as 0, not refused.
    if (i == line.size()) return {Outcome::number, 0};
    std::string decimal;
    if (line[i] == '+' || line[i] == '-') decimal += line[i++];
    std::size_t digits = copyDigits(decimal);
    if (i < line.size() && line[i] == '.') {
        decimal += line[i++];
        digits += copyDigits(decimal);
    }
    if (digits == 0) return refused;
    if (i < line.size() && std::string_view("EeDd").find(line[i]) != std::string_view::npos) {
        decimal += 'e';
        ++i;
        if (i < line.size() && (line[i] == '+' || line[i] == '-')) decimal += line[i++];
        // An exponent letter needs digits after it: "1e" and "1e+" refuse the whole line.
        if (copyDigits(decimal) == 0) return refused;
    }
    skipBlanks();
    // Only spaces may follow the number: "12 " reads as 12, but "12 3", "12x" or a trailing tab is
    // refused.
    if (i != line.size()) return refused;
    const float value = console::nearestSingle(decimal);
    // Either sign overflows: "-1e39" does as "1e39" does. The 0 is a filler that inputNumber does
    // not read.
    if (std::isinf(value)) return {Outcome::overflow, 0};
    return {Outcome::number, value};
}

float inputNumber(std::string_view prompt) {
    for (;;) {
        console::printText(prompt);
        const Reading reading = readNumber(console::readLine({}));
        if (reading.outcome == Outcome::number) return reading.value;
        console::newLine();  // the row below the answer stays empty
        // An overflow prints both messages, a refusal only the second.
        if (reading.outcome == Outcome::overflow) console::printLine("Overflow");
        console::printLine("Redo from start");
    }
}

}  // namespace services::strict
