// Decimal text to the nearest single, exactly, with whole-number arithmetic of its own: the C
// library's readers depend on the locale or round through double on some targets, and
// std::from_chars for float is missing from some standard libraries.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "services/line_input.h"

namespace console {

namespace {

// Enough digits to tell any decimal from every point halfway between two singles (none has
// more than 112 significant digits); the digits after them only count as "more than zero".
constexpr std::size_t keptDigits = 200;
// Beyond these decimal magnitudes every number is infinity or zero: 10^39 is above the largest
// single, 10^-46 below half the smallest.
constexpr std::int64_t largestMagnitude = 39;
constexpr std::int64_t smallestMagnitude = -45;

// std::bit_cast is missing from the web toolchain's library.
float singleOfBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
constexpr std::uint32_t infinityBits = 0x7F800000u;

// A whole number of any size, its 32-bit words lowest first, no zero word on top.
using Whole = std::vector<std::uint32_t>;

void multiplyAdd(Whole& n, std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::uint32_t& word : n) {
        carry += std::uint64_t(word) * factor;
        word = std::uint32_t(carry);
        carry >>= 32;
    }
    if (carry != 0) n.push_back(std::uint32_t(carry));
}

void multiplyByPowerOfTen(Whole& n, std::int64_t power) {
    for (; power >= 9; power -= 9)
        multiplyAdd(n, 1'000'000'000u, 0);
    for (; power > 0; --power)
        multiplyAdd(n, 10, 0);
}

Whole shiftedLeft(const Whole& n, std::int64_t bits) {
    Whole shifted(std::size_t(bits / 32), 0);
    const int within = int(bits % 32);
    std::uint32_t carry = 0;
    for (const std::uint32_t word : n) {
        shifted.push_back(within == 0 ? word : (word << within) | carry);
        carry = within == 0 ? 0 : word >> (32 - within);
    }
    if (carry != 0) shifted.push_back(carry);
    return shifted;
}

std::int64_t bitLength(const Whole& n) {
    return n.empty() ? 0 : std::int64_t(n.size()) * 32 - std::countl_zero(n.back());
}

int compare(const Whole& a, const Whole& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

// a -= b, for a >= b.
void subtract(Whole& a, const Whole& b) {
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::int64_t difference = std::int64_t(a[i]) - borrow - (i < b.size() ? b[i] : 0);
        borrow = difference < 0;
        a[i] = std::uint32_t(difference + (borrow << 32));
    }
    while (!a.empty() && a.back() == 0)
        a.pop_back();
}

// The quotient of numerator / denominator when it is below 2^26, the remainder left in
// numerator.
std::uint32_t divideSmall(Whole& numerator, const Whole& denominator) {
    std::uint32_t quotient = 0;
    for (int bit = 25; bit >= 0; --bit) {
        const Whole part = shiftedLeft(denominator, bit);
        if (compare(numerator, part) >= 0) {
            subtract(numerator, part);
            quotient |= 1u << bit;
        }
    }
    return quotient;
}

// The single nearest to digits × 10^exponent (digits without leading zeros), ties to even:
// quotient × 2^binaryExponent with a quotient of 24 bits, or fewer below the normal range.
float nearestSingleOf(const std::string& digits, std::int64_t exponent) {
    Whole numerator;
    for (const char digit : digits)
        multiplyAdd(numerator, 10, std::uint32_t(digit - '0'));
    Whole denominator{1};
    multiplyByPowerOfTen(exponent >= 0 ? numerator : denominator,
                         exponent >= 0 ? exponent : -exponent);

    constexpr std::uint32_t lowest = 1u << 23;
    constexpr std::int64_t smallestBinaryExponent = -149;
    std::int64_t binaryExponent = bitLength(numerator) - bitLength(denominator) - 24;
    for (;;) {
        binaryExponent = std::max(binaryExponent, smallestBinaryExponent);
        Whole scaledNumerator =
            binaryExponent < 0 ? shiftedLeft(numerator, -binaryExponent) : numerator;
        const Whole scaledDenominator =
            binaryExponent > 0 ? shiftedLeft(denominator, binaryExponent) : denominator;
        std::uint32_t quotient = divideSmall(scaledNumerator, scaledDenominator);
        if (quotient >= 2 * lowest) {
            ++binaryExponent;
            continue;
        }
        if (quotient < lowest && binaryExponent > smallestBinaryExponent) {
            --binaryExponent;
            continue;
        }
        // The remainder against half the divisor: above rounds up, exactly half to even.
        const int half = compare(shiftedLeft(scaledNumerator, 1), scaledDenominator);
        if (half > 0 || (half == 0 && (quotient & 1) != 0)) ++quotient;
        if (quotient == 2 * lowest) {
            quotient = lowest;
            ++binaryExponent;
        }
        // 2^128 and beyond is infinity.
        if (binaryExponent > 127 - 23) return singleOfBits(infinityBits);
        // The exponent field counts from 2^-149 in steps of 2^23; a normal quotient's top bit
        // adds the field's first step.
        return singleOfBits(std::uint32_t((binaryExponent - smallestBinaryExponent) << 23) +
                            quotient);
    }
}

}  // namespace

float nearestSingle(const std::string& decimal) {
    std::size_t i = 0;
    const bool negative = i < decimal.size() && decimal[i] == '-';
    if (i < decimal.size() && (decimal[i] == '-' || decimal[i] == '+')) ++i;
    // digits × 10^exponent, the digits from the first that is not zero.
    std::string digits;
    std::int64_t exponent = 0;
    bool dropped = false;
    bool afterPoint = false;
    for (; i < decimal.size(); ++i) {
        const char c = decimal[i];
        if (c == '.') {
            afterPoint = true;
            continue;
        }
        if (c < '0' || c > '9') break;
        if (afterPoint) --exponent;
        if (digits.empty() && c == '0') continue;
        if (digits.size() < keptDigits) {
            digits += c;
        } else {
            ++exponent;
            dropped |= c != '0';
        }
    }
    if (i < decimal.size() && (decimal[i] == 'e' || decimal[i] == 'E')) {
        ++i;
        const bool negativeExponent = i < decimal.size() && decimal[i] == '-';
        if (i < decimal.size() && (decimal[i] == '-' || decimal[i] == '+')) ++i;
        // Written exponents beyond a billion say nothing more than a billion does.
        std::int64_t written = 0;
        for (; i < decimal.size() && decimal[i] >= '0' && decimal[i] <= '9'; ++i)
            written = std::min<std::int64_t>(written * 10 + (decimal[i] - '0'), 1'000'000'000);
        exponent += negativeExponent ? -written : written;
    }
    const float sign = negative ? -1.0f : 1.0f;
    if (digits.empty()) return sign * 0.0f;
    // A digit that stands for the dropped ones keeps them from reading as a tie.
    if (dropped) {
        digits += '1';
        --exponent;
    }
    while (digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    const std::int64_t magnitude = std::int64_t(digits.size()) + exponent;
    if (magnitude > largestMagnitude) return sign * singleOfBits(infinityBits);
    if (magnitude < smallestMagnitude) return sign * 0.0f;
    return sign * nearestSingleOf(digits, exponent);
}

}  // namespace console
