// The numeric prompt: prints a prompt and reads one number typed after it. Each profile has
// its own; the readers take a typed line alone, so that a test or fuzzer can call them.
#pragma once

#include <string_view>

float inputNumber(std::string_view prompt);

// The strict profile takes a line that is exactly one number, or nothing.
enum class StrictOutcome { number, refused, overflow };
struct StrictReading {
    StrictOutcome outcome;
    float value;  // 0 unless outcome is number
};
StrictReading readStrictNumber(std::string_view line);

// The lenient profile takes the number the line begins with, otherwise 0.
float readLenientNumber(std::string_view line);
