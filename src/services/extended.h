// The program's extended-precision expressions, computed with float, double and integer
// arithmetic so that every target gets the results of the x87 format (64-bit mantissa, each
// operation rounded to nearest even, the result rounded once to float).
#pragma once

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace extended {

// A value of the 64-bit-mantissa format: (-1)^negative × mantissa × 2^exponent, the mantissa's
// top bit set (or the mantissa 0 for a zero). The exponent range is wider than the x87's; values
// made from floats and doubles by the operations below never reach its limits.
struct Value {
    bool negative = false;
    std::int32_t exponent = 0;
    std::uint64_t mantissa = 0;
};

// Conversions are exact; their inputs must be finite.
Value fromFloat(float x);
Value fromDouble(double x);
Value fromInteger(std::int64_t n);
// The value rounded to float, nearest even, to a subnormal or an infinity where it must.
float toFloat(Value v);

// Each result is the exact one rounded to 64 bits, nearest even; an exact zero sum is +0.
Value add(Value a, Value b);
Value subtract(Value a, Value b);
Value multiply(Value a, Value b);
// The divisor must not be zero.
Value divide(Value a, Value b);
// The largest whole number not above the value (exact).
Value roundedDown(Value v);
// -1, 0 or 1 as a is below, equal to or above b (zeros of either sign are equal).
int compare(Value a, Value b);

// The program's expressions. Each is exact for all finite inputs unless it says otherwise; an
// infinity or a NaN among them gives what the same expression gives in double (the same
// infinities; NaN bits vary with the target).

// float(E(alpha) * own + (1 - E(alpha)) * next): a point of the next ring (defined below).
inline float chaseMix(float alpha, float own, float next);
// The same with alpha worked out once for all the mixes of a ring: mixWeights(alpha); and a
// run of them.
struct MixWeights;
inline MixWeights mixWeights(float alpha);
inline float chaseMix(const MixWeights& weights, float own, float next);
inline void chaseMixes(const MixWeights& weights, const float* own, const float* next, float* out,
                       std::size_t count);
// chaseMix by integer arithmetic alone: the route it takes when double is too close to call.
float chaseMixExact(float alpha, float own, float next);

// float(floor(E(tracePoints) / E(ringPoints)) * E(ringPoints)): the trace points rounded
// down to a whole multiple of the points. ringPoints must not be zero.
float wholeMultipleBelow(float tracePoints, float ringPoints);

// float(4 * atan(E(1))): pi as the intro's ring uses it.
float introPi();
// float(E(angle) * pi / 180): an angle in degrees to radians.
float introAngle(float angle, float pi);
// float(200 * cos(E(theta)) + 320) and float(200 * sin(E(theta)) + 240): a dot of the intro's
// ring. Exact for the ring's angles (those of introAngle(0, 5, ..., 360)); see the tests.
float introDotX(float theta);
float introDotY(float theta);

// float(E(hundredths) / 100): the strict clock's seconds.
float secondsOfHundredths(std::int64_t hundredths);
// float(E(ticks) * 0.05492549321979919L): the lenient clock's seconds.
float secondsOfClockTicks(std::int64_t ticks);

// float(randomUnit * E(extent)): a coordinate of a new start ring.
float scaledUnit(double randomUnit, float extent);

// float(E(a) + b) and E(a) + b < limit: the step counter's advance and its test.
inline float sumOfSingles(float a, float b);
inline bool sumIsBelow(float a, float b, float limit);
// The same by integer arithmetic alone.
float sumOfSinglesExact(float a, float b);
bool sumIsBelowExact(float a, float b, float limit);

namespace detail {

inline std::uint32_t bitsOf(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Whether sum, x + y rounded to T, is the exact sum: Knuth's two-sum leaves no error.
template <typename T>
inline bool twoSumIsExact(T x, T y, T sum) {
    const T yPart = sum - x;
    return (x - (sum - yPart)) + (y - yPart) == 0;
}

// The mixes that the program's case below leaves, out of line, with alpha × own and
// (1 - alpha) × next as chaseMix has them in double: see extended.cpp.
float chaseMixSlow(float alpha, float own, float next, double t1, double t3);
float chaseMixNearMidpoint(float alpha, float own, float next, double t1, double t3);

}  // namespace detail

// alpha and 1 - alpha in double, both exact for 2^-29 <= alpha <= 1; how near a midpoint the
// quick route's sums may come (for an alpha outside that range, none is far enough); and
// whether a run of mixes takes the quick route for all of them first (see chaseMixes).
struct MixWeights {
    float alpha;
    double own, next;
    std::uint32_t nearest;
    bool runsFirst;
};

// An alpha of 16 bits or fewer (0.5, 0.25, 0.375: the typed decimals that are binary
// fractions) puts many mixes of a ring on midpoints, and a run would rarely pass whole. (The
// test, alpha's last 8 bits zero, also takes 33 of the other four-digit decimals, by chance:
// they go mix by mix, no less exact.)
inline MixWeights mixWeights(float alpha) {
    const double a = alpha;
    const std::uint32_t bits = detail::bitsOf(alpha);
    const bool quick = bits - 0x31000000u <= 0x3F800000u - 0x31000000u;
    return MixWeights{alpha, a, 1 - a, quick ? 4u << 3 : UINT32_MAX, (bits & 0xFF) != 0};
}

namespace detail {
// Set in the top bit where own and next keep the quick route below from them: own below
// 2^-96, or either negative.
inline std::uint32_t unquickInputs(float own, float next) {
    const std::uint32_t ownBits = bitsOf(own);
    return (ownBits - 0x0F800000u) | ownBits | bitsOf(next);
}
// s's last 29 bits times 8 (a 32-bit shift drops the rest) from 2^28 - 2 on: at most 32 within
// 2 of 2^28.
inline std::uint32_t fromMidpoint(double s) {
    std::uint64_t sBits;
    std::memcpy(&sBits, &s, sizeof s);
    return std::uint32_t(sBits << 3) - ((0x10000000u - 2) << 3);
}
}  // namespace detail

// The program's mixes first: 2^-29 <= alpha <= 1, own at least 2^-96 and next not negative.
// Then t1 and t3 (above) have one sign, |t1| + |t3| is |s| but for a rounding, and the x87's
// sum lies within 2^-52 × 1.0011 × |s| of s: under 2.0022 units of s's last place. s is a
// normal float's size (|s| >= |t1| >= 2^-125), so a float keeps all but its last 29 bits, and
// no midpoint between floats lies within 2.0022 units unless those bits come within 2 of the
// midpoint's, 2^28: elsewhere s and the x87's sum round to the same float. Inline: the program
// calls it for every point of every step.
inline float chaseMix(const MixWeights& weights, float own, float next) {
    const double t1 = weights.own * own, t3 = weights.next * next;
    const double s = t1 + t3;
    if (detail::unquickInputs(own, next) < 0x80000000u) [[likely]] {
        if (detail::fromMidpoint(s) > weights.nearest) [[likely]]
            return static_cast<float>(s);
        // An alpha outside the program's range sends every mix here.
        if (weights.nearest != UINT32_MAX)
            return detail::chaseMixNearMidpoint(weights.alpha, own, next, t1, t3);
    }
    return detail::chaseMixSlow(weights.alpha, own, next, t1, t3);
}

// out[i] = chaseMix(weights, own[i], next[i]) for i below count, out apart from own and next.
// The quick route for all of them first, its tests gathered without a branch a mix (a branch
// on each mix's sum, which comes late, held a ring's loop at four cycles a mix on the x87's
// three; without it the compiler runs two or four mixes at a time, at two cycles a mix). Then
// all of them again, mix by mix, if one of them needed another route.
inline void chaseMixes(const MixWeights& weights, const float* own, const float* next, float* out,
                       std::size_t count) {
    if (weights.runsFirst) {
        // Integers, not bools: the compiler's vector loop takes those.
        std::uint32_t unquick = 0, nearMidpoint = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const double s = weights.own * own[i] + weights.next * next[i];
            unquick |= detail::unquickInputs(own[i], next[i]);
            nearMidpoint |= detail::fromMidpoint(s) <= weights.nearest;
            out[i] = static_cast<float>(s);
        }
        if (unquick < 0x80000000u && nearMidpoint == 0) [[likely]]
            return;
    }
    for (std::size_t i = 0; i < count; ++i)
        out[i] = chaseMix(weights, own[i], next[i]);
}

inline float chaseMix(float alpha, float own, float next) {
    return chaseMix(mixWeights(alpha), own, next);
}

// Where the sum of two floats is exact in double, it is the x87's sum too, which is then exact
// as well: both round the same value to float and compare the same value. It is exact when
// Knuth's two-sum leaves no error; so for the step counter's whole numbers, whose sums are
// whole numbers far below 2^53. Where the sum is exact in float already (whole numbers below
// 2^24), the float add alone gives it, which the counter's next step waits for instead of two
// conversions and a double add; not where floats are added in wider registers (the x87's).
namespace detail {
inline bool exactSum(float a, float b, double& sum) {
    sum = double{a} + b;
    return twoSumIsExact<double>(a, b, sum);
}
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
constexpr bool floatSumsRound = true;
#else
constexpr bool floatSumsRound = false;
#endif
}  // namespace detail

inline float sumOfSingles(float a, float b) {
    if constexpr (detail::floatSumsRound) {
        const float single = a + b;
        if (detail::twoSumIsExact(a, b, single)) [[likely]]
            return single;
    }
    double sum;
    if (detail::exactSum(a, b, sum)) return static_cast<float>(sum);
    return sumOfSinglesExact(a, b);
}

inline bool sumIsBelow(float a, float b, float limit) {
    if constexpr (detail::floatSumsRound) {
        const float single = a + b;
        if (detail::twoSumIsExact(a, b, single)) [[likely]]
            return single < limit;
    }
    double sum;
    if (detail::exactSum(a, b, sum)) return sum < limit;
    return sumIsBelowExact(a, b, limit);
}

}  // namespace extended
