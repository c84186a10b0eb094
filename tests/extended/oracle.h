// The expressions as the x87 evaluates them with long double: the reference on x86-64, where
// long double has a 64-bit mantissa. Elsewhere they compile but mean nothing.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "services/extended.h"

namespace oracle {

using E = long double;

// The expression functions work wholly in long double and narrow to float once, on return, so no
// intermediate result is rounded to float; sumIsBelow compares without narrowing at all. Results
// can then be compared exactly through bits.
inline constexpr bool available = std::numeric_limits<E>::digits == 64;

inline float chaseMix(float alpha, float own, float next) {
    const E a = alpha;
    return static_cast<float>(a * own + (1 - a) * next);
}
inline float wholeMultipleBelow(float tracePoints, float ringPoints) {
    const E points = ringPoints;
    // Floor rounds towards minus infinity: 7 and 3 give 6, -1 and 3 give -3. A ringPoints of zero
    // gives NaN.
    return static_cast<float>(std::floor(tracePoints / points) * points);
}
inline float introPi() {
    return static_cast<float>(4 * std::atan(E{1}));
}
inline float introAngle(float angle, float pi) {
    return static_cast<float>(E{angle} * pi / 180);
}
inline float introDotX(float theta) {
    return static_cast<float>(200 * std::cos(E{theta}) + 320);
}
inline float introDotY(float theta) {
    return static_cast<float>(200 * std::sin(E{theta}) + 240);
}
inline float secondsOfHundredths(std::int64_t hundredths) {
    // A 64-bit mantissa holds any int64 exactly, so the division is the first step that can round.
    return static_cast<float>(static_cast<E>(hundredths) / 100);
}
inline float secondsOfClockTicks(std::int64_t ticks) {
    return static_cast<float>(static_cast<E>(ticks) * 0.05492549321979919L);
}
inline float scaledUnit(double randomUnit, float extent) {
    return static_cast<float>(randomUnit * E(extent));
}
inline float sumOfSingles(float a, float b) {
    return static_cast<float>(E(a) + b);
}
inline bool sumIsBelow(float a, float b, float limit) {
    // With 1 and -2^-30 against a limit of 1 this is true; a float sum would round to 1 and make
    // it false.
    return E(a) + b < limit;
}

inline E toLongDouble(extended::Value v) {
    const E magnitude = std::ldexp(static_cast<E>(v.mantissa), v.exponent);
    // The sign is applied last, so a zero mantissa marked negative becomes -0.
    return v.negative ? -magnitude : magnitude;
}

// Bits, so that -0 and +0 differ and NaNs compare.
inline std::uint32_t bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}
inline float fromBits(std::uint32_t b) {
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

}  // namespace oracle
