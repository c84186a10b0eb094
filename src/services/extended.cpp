#include "services/extended.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace extended {

namespace {

constexpr std::uint64_t topBit = std::uint64_t{1} << 63;

Value normalized(bool negative, std::uint64_t mantissa, std::int32_t exponent) {
    if (mantissa == 0) return Value{negative, 0, 0};
    const int shift = std::countl_zero(mantissa);
    return Value{negative, exponent - shift, mantissa << shift};
}

// (hi × 2^64 + lo) × 2^exponent rounded to 64 bits, nearest even. The lowest bit of lo may
// stand for nonzero bits cut off below it, which is right as long as two bits or more lie
// between it and the rounding place.
Value rounded(bool negative, std::uint64_t hi, std::uint64_t lo, std::int32_t exponent) {
    if (hi == 0) {
        if (lo == 0) return Value{negative, 0, 0};
        hi = lo;
        lo = 0;
        exponent -= 64;
    }
    const int shift = std::countl_zero(hi);
    if (shift > 0) {
        hi = hi << shift | lo >> (64 - shift);
        lo <<= shift;
        exponent -= shift;
    }
    if (lo > topBit || (lo == topBit && (hi & 1) != 0)) {
        ++hi;
        if (hi == 0) {
            hi = topBit;
            ++exponent;
        }
    }
    return Value{negative, exponent + 64, hi};
}

bool isZero(Value v) {
    return v.mantissa == 0;
}

Value negated(Value v) {
    v.negative = !v.negative;
    return v;
}

// |a| < |b|; both normalized, so the exponent decides first.
bool smallerMagnitude(Value a, Value b) {
    if (isZero(a) || isZero(b)) return isZero(a) && !isZero(b);
    return a.exponent < b.exponent || (a.exponent == b.exponent && a.mantissa < b.mantissa);
}

void product128(std::uint64_t a, std::uint64_t b, std::uint64_t& hi, std::uint64_t& lo) {
    constexpr std::uint64_t low32 = 0xFFFFFFFFu;
    const std::uint64_t a0 = a & low32, a1 = a >> 32, b0 = b & low32, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & low32) + (p10 & low32);
    lo = middle << 32 | (p00 & low32);
    hi = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
}

// The same bits as another type (std::bit_cast, which emscripten's library lacks).
template <typename To, typename From>
To sameBits(From from) {
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

float floatOfBits(std::uint32_t bits) {
    return sameBits<float>(bits);
}

std::uint32_t bitsOfFloat(float f) {
    return sameBits<std::uint32_t>(f);
}

}  // namespace

Value fromFloat(float x) {
    const std::uint32_t bits = bitsOfFloat(x);
    const bool negative = (bits >> 31) != 0;
    const std::int32_t field = static_cast<std::int32_t>(bits >> 23 & 0xFF);
    const std::uint64_t fraction = bits & 0x7FFFFF;
    if (field == 0) return normalized(negative, fraction, -149);
    return normalized(negative, fraction | 0x800000, field - 150);
}

Value fromDouble(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const std::int32_t field = static_cast<std::int32_t>(bits >> 52 & 0x7FF);
    const std::uint64_t fraction = bits & 0xFFFFFFFFFFFFFu;
    if (field == 0) return normalized(negative, fraction, -1074);
    return normalized(negative, fraction | std::uint64_t{1} << 52, field - 1075);
}

Value fromInteger(std::int64_t n) {
    const std::uint64_t magnitude =
        n < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    return normalized(n < 0, magnitude, 0);
}

float toFloat(Value v) {
    const std::uint32_t sign = v.negative ? 0x80000000u : 0;
    constexpr std::uint32_t infinity = 0x7F800000u;
    if (isZero(v)) return floatOfBits(sign);
    const std::int32_t top = v.exponent + 63;  // the place of the leading bit
    if (top > 127) return floatOfBits(sign | infinity);
    // The place of the last bit a float keeps: 23 below the leading one, never below 2^-149.
    std::int32_t quantum = std::max(top - 23, -149);
    const std::int32_t shift = quantum - v.exponent;  // at least 40
    std::uint64_t keep = 0, rest = 0, half = 0;
    if (shift < 64) {
        keep = v.mantissa >> shift;
        rest = v.mantissa & ((std::uint64_t{1} << shift) - 1);
        half = std::uint64_t{1} << (shift - 1);
    } else if (shift == 64) {
        rest = v.mantissa;
        half = topBit;
    }  // else below half the smallest subnormal: rounds to zero
    if (rest > half || (rest == half && half != 0 && (keep & 1) != 0)) ++keep;
    if (keep == 0) return floatOfBits(sign);
    if (keep < 0x800000) return floatOfBits(sign | static_cast<std::uint32_t>(keep));  // subnormal
    if (keep == 0x1000000) {
        keep >>= 1;
        ++quantum;
    }
    const std::int32_t field = quantum + 150;
    if (field >= 255) return floatOfBits(sign | infinity);
    return floatOfBits(sign | static_cast<std::uint32_t>(field) << 23 |
                       static_cast<std::uint32_t>(keep & 0x7FFFFF));
}

Value add(Value a, Value b) {
    if (isZero(a) && isZero(b)) return Value{a.negative && b.negative, 0, 0};
    if (isZero(b)) return a;
    if (isZero(a)) return b;
    if (smallerMagnitude(a, b)) std::swap(a, b);
    // a's mantissa is the high word of a 128-bit number; b's is shifted into place below it.
    const std::int64_t distance = std::int64_t{a.exponent} - b.exponent;
    std::uint64_t bHi = 0, bLo = 0;
    if (distance == 0) {
        bHi = b.mantissa;
    } else if (distance < 64) {
        bHi = b.mantissa >> distance;
        bLo = b.mantissa << (64 - distance);
    } else if (distance == 64) {
        bLo = b.mantissa;
    } else if (distance < 128) {
        // Far below: at least 62 bits lie under the rounding place, so a sticky bit suffices.
        bLo = b.mantissa >> (distance - 64) | ((b.mantissa << (128 - distance)) != 0 ? 1 : 0);
    } else {
        bLo = 1;
    }
    const std::int32_t exponent = a.exponent - 64;
    if (a.negative == b.negative) {
        std::uint64_t hi = a.mantissa + bHi, lo = bLo;
        if (hi < a.mantissa) {  // carried out of 128 bits: one place to the right
            lo = lo >> 1 | hi << 63 | (lo & 1);
            hi = hi >> 1 | topBit;
            return rounded(a.negative, hi, lo, exponent + 1);
        }
        return rounded(a.negative, hi, lo, exponent);
    }
    const std::uint64_t lo = std::uint64_t{0} - bLo;
    const std::uint64_t hi = a.mantissa - bHi - (bLo != 0 ? 1 : 0);
    if (hi == 0 && lo == 0) return Value{};  // exact cancellation gives +0
    return rounded(a.negative, hi, lo, exponent);
}

Value subtract(Value a, Value b) {
    return add(a, negated(b));
}

Value multiply(Value a, Value b) {
    const bool negative = a.negative != b.negative;
    if (isZero(a) || isZero(b)) return Value{negative, 0, 0};
    std::uint64_t hi, lo;
    product128(a.mantissa, b.mantissa, hi, lo);
    return rounded(negative, hi, lo, a.exponent + b.exponent);
}

Value divide(Value a, Value b) {
    const bool negative = a.negative != b.negative;
    if (isZero(a)) return Value{negative, 0, 0};
    std::uint64_t remainder = a.mantissa, hi = 0, lo = 0;
    if ((b.mantissa & 0xFFFFFFFFu) == 0) {
        // A divisor of 32 bits or fewer (every one the program has): floor(a × 2^64 / d) by
        // long division in 32-bit digits, 97 bits of which 64 are kept.
        const std::uint64_t d = b.mantissa >> 32;
        std::uint64_t digits[4];
        remainder = a.mantissa >> 32;
        digits[0] = remainder / d;
        remainder = (remainder % d) << 32 | (a.mantissa & 0xFFFFFFFFu);
        for (int i = 1; i < 4; ++i) {
            digits[i] = remainder / d;
            remainder = (remainder % d) << 32;
        }
        hi = digits[0] << 32 | digits[1];
        lo = digits[2] << 32 | digits[3];
        return rounded(negative, hi, lo | (remainder != 0 ? 1 : 0), a.exponent - b.exponent - 96);
    }
    // One bit at a time: floor(a.mantissa × 2^66 / b.mantissa) has 66 or 67 bits, two or more
    // below the rounding place, and the remainder becomes the sticky bit.
    if (remainder >= b.mantissa) {
        remainder -= b.mantissa;
        lo = 1;
    }
    for (int i = 0; i < 66; ++i) {
        const bool carry = (remainder & topBit) != 0;
        remainder <<= 1;
        hi = hi << 1 | lo >> 63;
        lo <<= 1;
        if (carry || remainder >= b.mantissa) {
            remainder -= b.mantissa;
            lo |= 1;
        }
    }
    return rounded(negative, hi, lo | (remainder != 0 ? 1 : 0), a.exponent - b.exponent - 66);
}

Value roundedDown(Value v) {
    if (isZero(v) || v.exponent >= 0) return v;
    if (v.exponent <= -64) return v.negative ? fromInteger(-1) : Value{};
    const std::uint64_t fractionBits = (std::uint64_t{1} << -v.exponent) - 1;
    if ((v.mantissa & fractionBits) == 0) return v;
    const Value truncated{v.negative, v.exponent, v.mantissa & ~fractionBits};
    return v.negative ? add(truncated, fromInteger(-1)) : truncated;
}

int compare(Value a, Value b) {
    if (isZero(a) && isZero(b)) return 0;
    const Value difference = subtract(a, b);  // rounding keeps the sign, and 0 only if equal
    if (isZero(difference)) return 0;
    return difference.negative ? -1 : 1;
}

namespace {

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Wide;  // a GCC and Clang extension

// A float as sign, mantissa and exponent, the mantissa as it is stored (not normalized).
struct Parts {
    bool negative;
    std::int32_t exponent;
    std::uint64_t mantissa;
};

Parts partsOf(float x) {
    const std::uint32_t bits = bitsOfFloat(x);
    const auto field = static_cast<std::int32_t>(bits >> 23 & 0xFF);
    const std::uint64_t fraction = bits & 0x7FFFFF;
    if (field == 0) return {(bits >> 31) != 0, -149, fraction};
    return {(bits >> 31) != 0, field - 150, fraction | 0x800000};
}

int bitLength(Wide v) {
    const auto high = static_cast<std::uint64_t>(v >> 64);
    if (high != 0) return 128 - std::countl_zero(high);
    return 64 - std::countl_zero(static_cast<std::uint64_t>(v));
}

// v × 2^exponent rounded to 64 bits, nearest even; the exponent moves with the mantissa.
std::uint64_t roundedTo64(Wide v, std::int32_t& exponent) {
    const int length = bitLength(v);
    if (length <= 64) return static_cast<std::uint64_t>(v);
    const int shift = length - 64;
    std::uint64_t keep = static_cast<std::uint64_t>(v >> shift);
    const Wide rest = v & ((Wide{1} << shift) - 1);
    const Wide half = Wide{1} << (shift - 1);
    exponent += shift;
    if (rest > half || (rest == half && (keep & 1) != 0)) {
        if (++keep == 0) {
            keep = topBit;
            ++exponent;
        }
    }
    return keep;
}

// v × 2^exponent within a window of 126 bits whose lowest bit stands for 2^low: shifted left, or
// right with the bits shifted out kept as a sticky lowest bit (far below any rounding place).
Wide inWindow(std::uint64_t v, std::int32_t exponent, std::int32_t low) {
    if (v == 0) return 0;
    const std::int32_t shift = exponent - low;
    if (shift >= 0) return Wide{v} << shift;
    if (shift <= -64) return v != 0 ? 1 : 0;
    return Wide{v >> -shift | ((v & ((std::uint64_t{1} << -shift) - 1)) != 0 ? 1u : 0u)};
}

// The mix by 128-bit integers for finite alpha, own and next with 2^-40 <= |alpha| <= 1 and a
// normal float as the result; false where the float would be subnormal or overflow.
bool mixedByIntegers(float alpha, float own, float next, float& result) {
    const Parts a = partsOf(alpha), o = partsOf(own), n = partsOf(next);
    // alpha = A × 2^ea with -63 <= ea <= -23, so 1 - alpha = W × 2^ea exactly, W < 2^64, as
    // in the x87's 64 bits.
    const std::uint64_t one = std::uint64_t{1} << -a.exponent;
    const std::uint64_t w = a.negative ? one + a.mantissa : one - a.mantissa;
    // alpha × own is exact in 48 bits; (1 - alpha) × next is rounded to 64 bits as the x87 does.
    const std::uint64_t t1 = a.mantissa * o.mantissa;
    const std::int32_t e1 = a.exponent + o.exponent;
    std::int32_t e3 = a.exponent + n.exponent;
    const std::uint64_t t3 = roundedTo64(Wide{w} * n.mantissa, e3);
    // Both in a window under the larger's top bit, then their sum rounded to 64 bits.
    const std::int32_t low =
        std::max(t1 != 0 ? e1 + 48 : INT32_MIN / 2, t3 != 0 ? e3 + 64 : INT32_MIN / 2) - 126;
    const Wide m1 = inWindow(t1, e1, low), m3 = inWindow(t3, e3, low);
    const bool negative1 = a.negative != o.negative;
    bool negative = negative1;
    Wide sum;
    if (negative1 == n.negative) {
        sum = m1 + m3;
    } else if (m1 >= m3) {
        sum = m1 - m3;
    } else {
        sum = m3 - m1;
        negative = n.negative;
    }
    if (sum == 0) {
        // Zeros of one sign keep it; an exact cancellation gives +0.
        result = negative1 == n.negative && negative ? -0.0f : 0.0f;
        return true;
    }
    std::int32_t exponent = low;
    const std::uint64_t mixed = roundedTo64(sum, exponent);
    // The 64-bit sum to float: 24 bits, nearest even.
    const int length = 64 - std::countl_zero(mixed);
    std::int32_t top = exponent + length - 1;
    if (top < -126 || top > 127) return false;
    std::uint64_t keep = mixed << (64 - length);  // the leading bit at 63
    const std::uint64_t rest = keep & 0xFFFFFFFFFF;
    keep >>= 40;
    if (rest > 0x8000000000 || (rest == 0x8000000000 && (keep & 1) != 0)) {
        if (++keep == 0x1000000) {
            keep >>= 1;
            if (++top > 127) return false;
        }
    }
    result =
        floatOfBits((negative ? 0x80000000u : 0) | static_cast<std::uint32_t>(top + 127) << 23 |
                    static_cast<std::uint32_t>(keep & 0x7FFFFF));
    return true;
}
#endif

double doubleOfBits(std::uint64_t bits) {
    return sameBits<double>(bits);
}

std::uint64_t bitsOfDouble(double d) {
    return sameBits<std::uint64_t>(d);
}

constexpr std::uint64_t exponentField = 0x7FF0000000000000u;
constexpr std::uint64_t mantissaField = 0x000FFFFFFFFFFFFFu;

// 2^(e - places) for a double whose leading bit is 2^e.
double placesBelow(double x, int places) {
    return doubleOfBits((bitsOfDouble(x) & exponentField) -
                        std::uint64_t(places) * (mantissaField + 1));
}

// The sign of c + RN64(t3), t3 = t2 × next exactly and h3 = t3 rounded to double, where c is a
// number of at most 41 bits within 2^-48 of -t3. Here t3's rounding to 64 bits decides: it
// passes c's value exactly when t3 lies more than half the x87's quantum from -c on either side
// (a tie goes to -c, whose 64-bit mantissa is even). Below a power of two that quantum is half
// the one above it.
[[gnu::noinline]] int signNextToRounded(double c, double t2, float next, double h3) {
    // t3 - h3 exactly: t2 as 29 high bits and 24 low ones, each product with next exact.
    const double t2High = doubleOfBits(bitsOfDouble(t2) & ~std::uint64_t{0xFFFFFF});
    const double p1 = t2High * next, p2 = (t2 - t2High) * next;
    const double error = (p1 - h3) + p2;
    const double target = -c;
    const double fromTarget = h3 - target;  // exact: h3 is close to target
    const double away = placesBelow(target, 64);
    const double toward = (bitsOfDouble(target) & mantissaField) == 0 ? away / 2 : away;
    const double above = target > 0 ? away : toward, below = target > 0 ? toward : away;
    // Each difference of two multiples of a small power of two, short enough to be exact.
    if ((fromTarget - above) + error > 0) return 1;
    if ((fromTarget + below) + error < 0) return -1;
    return 0;
}

// The mix when t3 = (1 - alpha) × next is at most 2^-40 of t1 = alpha × own, t1 in the range of
// normal floats, 2^-29 <= |alpha| <= 1 (so that t1 and 1 - alpha are exact in double), h3 the
// double nearest to t3. The result is a neighbour of M, the midpoint between the floats either
// side of t1 (t1 truncated to 24 bits, and half a float's quantum q). With D = t1 - M, the x87's
// sum is M + RN_u(D + RN64(t3)), u its quantum at M (q × 2^-40): above M when D + RN64(t3) > u/2,
// below it when that is < -u/2, and else on M, a tie that goes to the even neighbour. D is a
// multiple of t1's last place (2^16 u or more) and at most q/2, so D ∓ u/2 is exact, and so is
// D itself (t1 and M lie in one binade). RN64(t3) and h3 lie within 2^-53 × 1.0005 × |t3| of
// each other, and the sum of D ∓ u/2 and h3 in double within 2^-53 of its own size of the exact
// one: where that sum is 2^-49 of |h3| or more, its sign is the x87's; else t3's rounding to 64
// bits decides.
[[gnu::always_inline]] inline float mixBesideProduct(double t1, double t2, float next, double h3) {
    const double midpoint =
        doubleOfBits((bitsOfDouble(t1) & ~std::uint64_t{0x1FFFFFFF}) | std::uint64_t{0x10000000});
    const double difference = t1 - midpoint;
    const double halfQuantum64 = placesBelow(t1, 64);
    const double overHalf = difference - halfQuantum64, underHalf = difference + halfQuantum64;
    const double sumOver = overHalf + h3, sumUnder = underHalf + h3;
    bool up = sumOver > 0, down = sumUnder < 0;
    const double sure = std::fabs(h3) * 0x1p-49;
    if (std::fabs(sumOver) < sure || std::fabs(sumUnder) < sure) [[unlikely]] {
        up = signNextToRounded(overHalf, t2, next, h3) > 0;
        down = signNextToRounded(underHalf, t2, next, h3) < 0;
    }
    // A quarter of a float's quantum either way, or M itself, which the conversion rounds to the
    // even neighbour: no branch on which way it goes, which cannot be predicted.
    const double quarter = placesBelow(t1, 25);
    return static_cast<float>(midpoint + ((up ? quarter : 0) - (down ? quarter : 0)));
}

}  // namespace

namespace detail {

namespace {

// t3 at most 2^-40 of t1, t1 in the range of normal floats.
bool productOutweighs(double t1, double t3) {
    const double t1Size = std::fabs(t1);
    return std::fabs(t3) <= t1Size * 0x1p-40 && t1Size >= 0x1p-125 && t1Size < 0x1p127;
}

// Where 1 - alpha has 29 bits or fewer, t3 is exact, and when the sum s is too, both formats
// round the same exact value once.
bool sumIsExact(double t1, double t2, double t3, double s) {
    return (bitsOfDouble(t2) & 0xFFFFFF) == 0 && twoSumIsExact(t1, t3, s);
}

}  // namespace

// In double, t1 = alpha × own is exact, and so is 1 - alpha for 2^-29 <= |alpha| <= 1. Of the
// two roundings left, of t3 = (1 - alpha) × next and of the sum s, each errs by at most 2^-53
// of its result and the x87's by 2^-64, so the x87's sum lies within 1.001 × 2^-53 × (|t3| +
// |s|) <= 1.001 × 2^-52 × (|t1| + |t3|) of s. The bound taken, 2^-50 × (|t1| + |t3|), is twice
// that, which also covers rounding the interval's ends, and it does not wait for s. When both
// ends round to the same float, so does the x87's sum. Where t3 is far below t1,
// mixBesideProduct decides, nearer to a midpoint or not; else integers, but for an exact sum.
// A fused multiply-add in place of a rounding only makes errors smaller.
float chaseMixSlow(float alpha, float own, float next, double t1, double t3) {
    const double a = alpha;
    const double magnitude = std::fabs(a);
    if (magnitude >= 0x1p-29 && magnitude <= 1) {
        const double t2 = 1 - a;
        if (productOutweighs(t1, t3)) return mixBesideProduct(t1, t2, next, t3);
        const double s = t1 + t3;
        const double bound = (std::fabs(t1) + std::fabs(t3)) * 0x1p-50;
        const auto low = static_cast<float>(s - bound);
        const auto high = static_cast<float>(s + bound);
        // Compared as bits: an interval across zero gives -0 and +0, which must not pass.
        if (bitsOf(low) == bitsOf(high)) return low;
        if (sumIsExact(t1, t2, t3, s)) return static_cast<float>(s);
    }
    return chaseMixExact(alpha, own, next);
}

// The program's case on a midpoint or near one (alpha 0.5 puts many sums on one).
float chaseMixNearMidpoint(float alpha, float own, float next, double t1, double t3) {
    const double t2 = 1 - double{alpha};
    const double s = t1 + t3;
    if (sumIsExact(t1, t2, t3, s)) return static_cast<float>(s);
    if (productOutweighs(t1, t3)) return mixBesideProduct(t1, t2, next, t3);
    return chaseMixExact(alpha, own, next);
}

}  // namespace detail

float chaseMixExact(float alpha, float own, float next) {
    if (!std::isfinite(alpha) || !std::isfinite(own) || !std::isfinite(next)) {
        const double a = alpha;
        return static_cast<float>(a * own + (1 - a) * next);
    }
#if defined(__SIZEOF_INT128__)
    const float magnitude = std::fabs(alpha);
    float result;
    if (magnitude >= 0x1p-40f && magnitude <= 1 && mixedByIntegers(alpha, own, next, result))
        return result;
#endif
    const Value a = fromFloat(alpha);
    const Value mixed =
        add(multiply(a, fromFloat(own)), multiply(subtract(fromInteger(1), a), fromFloat(next)));
    return toFloat(mixed);
}

float wholeMultipleBelow(float tracePoints, float ringPoints) {
    if (!std::isfinite(tracePoints) || !std::isfinite(ringPoints)) {
        const double points = ringPoints;
        return static_cast<float>(std::floor(tracePoints / points) * points);
    }
    const Value points = fromFloat(ringPoints);
    const Value multiple = roundedDown(divide(fromFloat(tracePoints), points));
    return toFloat(multiply(multiple, points));
}

float introPi() {
    // atan(1) × 4 rounded to 64 bits is within 2^-62 of pi; the float nearest to pi is
    // 3.14159274 (0x40490FDB), some 2^-25 from the midpoints either side.
    return 0x1.921fb6p+1f;
}

float introAngle(float angle, float pi) {
    if (!std::isfinite(angle) || !std::isfinite(pi))
        return static_cast<float>(double{angle} * pi / 180);
    return toFloat(divide(multiply(fromFloat(angle), fromFloat(pi)), fromInteger(180)));
}

// A dot lies far from every midpoint between floats (the tests measure it: 2^-10 of an ulp or
// more for each of the ring's angles), so the double value with any libm's cos rounds alike.
float introDotX(float theta) {
    return static_cast<float>(200 * std::cos(static_cast<double>(theta)) + 320);
}

float introDotY(float theta) {
    return static_cast<float>(200 * std::sin(static_cast<double>(theta)) + 240);
}

float secondsOfHundredths(std::int64_t hundredths) {
    return toFloat(divide(fromInteger(hundredths), fromInteger(100)));
}

float secondsOfClockTicks(std::int64_t ticks) {
    // 0.05492549321979919L (65536 / 1193180 seconds a tick) as the x87 holds it.
    constexpr Value secondsPerTick{false, -68, 0xE0F98DD18804562Eu};
    return toFloat(multiply(fromInteger(ticks), secondsPerTick));
}

float scaledUnit(double randomUnit, float extent) {
    if (!std::isfinite(randomUnit) || !std::isfinite(extent))
        return static_cast<float>(randomUnit * extent);
    return toFloat(multiply(fromDouble(randomUnit), fromFloat(extent)));
}

float sumOfSinglesExact(float a, float b) {
    if (!std::isfinite(a) || !std::isfinite(b)) return static_cast<float>(double{a} + b);
    return toFloat(add(fromFloat(a), fromFloat(b)));
}

bool sumIsBelowExact(float a, float b, float limit) {
    // A sum of finite floats is finite in both formats, so an infinite limit decides alike.
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(limit))
        return double{a} + b < limit;
    return compare(add(fromFloat(a), fromFloat(b)), fromFloat(limit)) < 0;
}

}  // namespace extended
