// Decimal text to the nearest single: rounded once, ties to even, on every target.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "program_runner.h"
#include "services/line_input.h"

using namespace console;

namespace {

// The exact decimal of a double, as the C library prints it: every digit that it has.
std::string exactDecimal(double value) {
    char text[200];
    std::snprintf(text, sizeof text, "%.130e", value);
    return text;
}

TEST(NearestSingle, BoundariesTiesAndLongDigitStrings) {
    const struct {
        std::string decimal;
        std::uint32_t bits;
    } cases[] = {
        {"0", 0x00000000u},
        {"-0", 0x80000000u},
        {"000.000e5", 0x00000000u},
        {"1", 0x3F800000u},
        {"0.95", 0x3F733333u},
        {"-0.1", 0xBDCCCCCDu},
        {"16777217", 0x4B800000u},  // halfway between 2^24 and 2^24 + 2: to even
        {"16777219", 0x4B800002u},  // halfway between 2^24 + 2 and + 4: to even, upwards
        {"16777217.000000000000000000000000000001", 0x4B800001u},
        // Halfway between the largest single and 2^128: to even, which is infinity.
        {"340282356779733661637539395458142568448", 0x7F800000u},
        {"340282356779733661637539395458142568447.999", 0x7F7FFFFFu},
        {"3.4028235e38", 0x7F7FFFFFu},
        {"1e39", 0x7F800000u},
        {"-1e999999999999", 0xFF800000u},
        // 2^-150, half the smallest single: to even, which is zero; above it, the smallest.
        {"7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743"
         "319094181060791015625e-46",
         0x00000000u},
        {"7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743"
         "319094181060791015626e-46",
         0x00000001u},
        {"1.4e-45", 0x00000001u},
        {"1.1754942e-38", 0x007FFFFFu},   // the largest subnormal
        {"1.17549435e-38", 0x00800000u},  // the smallest normal
        {"1e-46", 0x00000000u},
        {"1e-999999999999", 0x00000000u},
        // Digits far beyond those that count still tell a tie from a number above it.
        {"1.000000059604644775390625" + std::string(400, '0'), 0x3F800000u},
        {"1.000000059604644775390625" + std::string(400, '0') + "1", 0x3F800001u},
        {"0." + std::string(300, '0') + "1e301", 0x3F800000u},
        {std::string(300, '9') + "e-300", 0x3F800000u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bitsOf(nearestSingle(c.decimal)), c.bits) << c.decimal;
}

// Every single read back from its shortest round-trip form, and the points halfway between
// neighbours: exactly halfway goes to the even one, a hair below to the lower, a hair above
// to the upper. Random singles of every exponent, subnormals included.
TEST(NearestSingle, RoundTripsAndRoundsHalfwayPointsToEven) {
    std::mt19937 random(20240601);
    for (int n = 0; n < 20000; ++n) {
        const std::uint32_t bits = random() % 0x7F7FFFFFu;
        const float lower = floatOfBits(bits);
        const float upper = floatOfBits(bits + 1);
        char shortest[32];
        std::snprintf(shortest, sizeof shortest, "%.9g", double(lower));
        ASSERT_EQ(bitsOf(nearestSingle(shortest)), bits) << shortest;

        // Exact in a double, and exactly printed.
        const std::string halfway = exactDecimal((double(lower) + double(upper)) / 2);
        const std::size_t e = halfway.find('e');
        ASSERT_EQ(bitsOf(nearestSingle(halfway)), bits % 2 == 0 ? bits : bits + 1) << halfway;
        ASSERT_EQ(bitsOf(nearestSingle(halfway.substr(0, e) + "1" + halfway.substr(e))), bits + 1)
            << halfway;
        // Cut to 20 digits, when any that it drops is not zero: below halfway, far above the
        // lower single.
        if (halfway.find_first_not_of('0', 21) < e) {
            ASSERT_EQ(bitsOf(nearestSingle(halfway.substr(0, 21) + halfway.substr(e))), bits)
                << halfway;
        }
    }
}

}  // namespace
