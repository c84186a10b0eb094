#include <cmath>
#include <string>

#include "services/line_input.h"
#include "services/number_prompt.h"
#include "services/screen.h"

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

StrictReading readStrictNumber(std::string_view line) {
    constexpr StrictReading refused{StrictOutcome::refused, 0};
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
    if (i == line.size()) return {StrictOutcome::number, 0};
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
        if (copyDigits(decimal) == 0) return refused;
    }
    skipBlanks();
    if (i != line.size()) return refused;
    const float value = nearestSingle(decimal);
    if (std::isinf(value)) return {StrictOutcome::overflow, 0};
    return {StrictOutcome::number, value};
}

float inputNumber(std::string_view prompt) {
    for (;;) {
        printText(prompt);
        const StrictReading reading = readStrictNumber(readLine({}));
        if (reading.outcome == StrictOutcome::number) return reading.value;
        newLine();  // the row below the answer stays empty
        if (reading.outcome == StrictOutcome::overflow) printLine("Overflow");
        printLine("Redo from start");
    }
}
