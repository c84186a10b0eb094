// The portable extended arithmetic against long double where that is the x87 format, and
// against results recorded from it, so that targets without one check themselves too.
#include "services/extended.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "chase_inputs.h"
#include "oracle.h"

namespace {

using extended::Value;
using oracle::bits;
using oracle::fromBits;

// FNV-1a over the results' bit patterns: one number stands for millions of floats.
class Hash {
  public:
    void add(std::uint32_t word) {
        for (int i = 0; i < 4; ++i) {
            value_ = (value_ ^ (word >> (8 * i) & 0xFF)) * 0x100000001B3u;
        }
    }
    void add(float f) { add(bits(f)); }
    void add(Value v) {
        add(static_cast<std::uint32_t>(v.negative));
        add(static_cast<std::uint32_t>(v.exponent));
        add(static_cast<std::uint32_t>(v.mantissa));
        add(static_cast<std::uint32_t>(v.mantissa >> 32));
    }
    std::uint64_t value() const { return value_; }

  private:
    std::uint64_t value_ = 0xCBF29CE484222325u;
};

class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    std::int32_t between(std::int32_t low, std::int32_t high) {
        return low + static_cast<std::int32_t>(next() % static_cast<std::uint64_t>(high - low + 1));
    }
    float finiteFloat() {
        for (;;) {
            const float f = fromBits(static_cast<std::uint32_t>(next()));
            if (std::isfinite(f)) return f;
        }
    }
    // A float in [low, high), uniform over the reals. With 24-bit steps the product is exact,
    // so that a fused multiply-add gives the same floats on every target.
    float uniform(float low, float high) {
        for (;;) {
            const double u = static_cast<double>(next() >> 40) * 0x1p-24;
            const auto f = static_cast<float>(low + u * (high - low));
            if (f >= low && f < high) return f;
        }
    }

  private:
    std::uint64_t state_;
};

bool sameResult(Value v, oracle::E x) {
    const oracle::E y = oracle::toLongDouble(v);
    return y == x && std::signbit(y) == std::signbit(x);
}

// The 128-bit product of two words as its high and low word, from 32-bit pieces: a 32-bit
// target has no 128-bit integers.
struct Words {
    std::uint64_t high, low;
};
Words product(std::uint64_t x, std::uint64_t y) {
    constexpr std::uint64_t half = 0xFFFFFFFFu;
    const std::uint64_t lowLow = (x & half) * (y & half), lowHigh = (x & half) * (y >> 32),
                        highLow = (x >> 32) * (y & half), highHigh = (x >> 32) * (y >> 32);
    const std::uint64_t middle = (lowLow >> 32) + (lowHigh & half) + (highLow & half);
    return {highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32),
            (middle << 32) | (lowLow & half)};
}

// ---- The 64-bit operations on their own -------------------------------------------------

// Operands over a wide range, some zero, some a power of two at or near the other's rounding
// place (ties and carries), some nearly equal to the other (cancellation).
class Operands {
  public:
    explicit Operands(std::uint64_t seed) : random_(seed) {}
    Value any(std::int32_t lowest, std::int32_t highest) {
        if (random_.next() % 32 == 0) return Value{random_.next() % 2 == 0, 0, 0};
        return Value{random_.next() % 2 == 0, random_.between(lowest, highest) - 63,
                     random_.next() | std::uint64_t{1} << 63};
    }
    Value near(Value a) {
        if (a.mantissa == 0) return any(-80, 80);
        Value b = a;
        switch (random_.next() % 5) {
            case 0:  // a power of two at one of the places that decide a's rounding
                b.exponent = a.exponent + random_.between(-66, 1);
                b.mantissa = std::uint64_t{1} << 63;
                break;
            case 1:  // a's high bits, other low bits
                b.mantissa = (a.mantissa & ~std::uint64_t{0xFFFF}) | (random_.next() & 0xFFFF);
                break;
            case 2:  // a neighbour binade
                b.exponent += random_.between(-2, 2);
                break;
            case 3:  // 1 to 32 significant bits, as divisors in the program have
                b.mantissa &= ~std::uint64_t{0} << random_.between(32, 63);
                break;
            default:
                b = any(-80, 80);
        }
        if (random_.next() % 2 == 0) b.negative = !b.negative;
        return b;
    }

  private:
    Random random_;
};

// Each operation against the x87 where there is one; everywhere, the results hash to what
// they were there.
TEST(ExtendedValue, ArithmeticRoundsAsTheX87Does) {
    Operands operands(1);
    Hash hash;
    int failures = 0;
    for (int i = 0; i < 300000 && failures < 10; ++i) {
        const Value a = operands.any(-200, 200);
        const Value b = operands.near(a);
        const Value results[] = {extended::add(a, b), extended::subtract(a, b),
                                 extended::multiply(a, b),
                                 b.mantissa != 0 ? extended::divide(a, b) : Value{}};
        const int order = extended::compare(a, b);
        for (const Value& r : results)
            hash.add(r);
        hash.add(static_cast<std::uint32_t>(order));
        if (!oracle::available) continue;
        const oracle::E x = oracle::toLongDouble(a), y = oracle::toLongDouble(b);
        const oracle::E expected[] = {x + y, x - y, x * y, y != 0 ? x / y : 0};
        const char* names[] = {"add", "subtract", "multiply", "divide"};
        for (int k = 0; k < 4; ++k) {
            if (sameResult(results[k], expected[k])) continue;
            ++failures;
            ADD_FAILURE() << names[k] << " of " << std::hexfloat << x << " and " << y;
        }
        if (order != (x < y ? -1 : (x > y ? 1 : 0))) {
            ++failures;
            ADD_FAILURE() << "compare " << std::hexfloat << x << " " << y;
        }
    }
    EXPECT_EQ(hash.value(), 0xCBD67CBBD5E44E82u);
}

TEST(ExtendedValue, RoundingDownAndToFloatMatchTheX87) {
    Operands operands(2);
    Hash hash;
    int failures = 0;
    for (int i = 0; i < 300000 && failures < 10; ++i) {
        // Whole parts from far below 1 to past 2^64; floats from below the subnormals to
        // beyond the largest, ties included through near().
        const Value whole = operands.near(operands.any(-70, 70));
        const Value down = extended::roundedDown(whole);
        const Value single = operands.near(operands.any(-152, 129));
        const float rounded = extended::toFloat(single);
        hash.add(down);
        hash.add(rounded);
        if (!oracle::available) continue;
        const oracle::E w = oracle::toLongDouble(whole);
        if (!sameResult(down, std::floor(w))) {
            ++failures;
            ADD_FAILURE() << "roundedDown " << std::hexfloat << w;
        }
        const oracle::E s = oracle::toLongDouble(single);
        if (bits(rounded) != bits(static_cast<float>(s))) {
            ++failures;
            ADD_FAILURE() << "toFloat " << std::hexfloat << s << " gives " << rounded;
        }
    }
    EXPECT_EQ(hash.value(), 0xC4DF2069907D7A1Bu);
}

// Bits far below the rounding place decide a result that would otherwise be a tie: a
// difference just below a power of two (the sum's sticky bit), and quotients whose 32 bits
// below the kept 64 read 1000...0 with a remainder left (the division's).
TEST(ExtendedValue, StickyBitsBreakTies) {
    Random random(4);
    constexpr std::uint64_t top = std::uint64_t{1} << 63;
    for (int i = 0; i < 1000; ++i) {
        const std::int32_t k = random.between(-100, 100);
        const std::uint64_t low = i == 0 ? 0 : random.next() >> random.between(1, 63);
        const Value power{false, k - 63, top};
        const Value far{true, k - 63 - 65, top | low};  // 2^(k-65) and a little more
        const Value sum = extended::add(power, far);
        // 2^k less half an ulp of the binade below is a tie, to even: 2^k; with more, below.
        const Value expected = low == 0 ? power : Value{false, k - 64, ~std::uint64_t{0}};
        ASSERT_EQ(sum.mantissa, expected.mantissa) << k << " " << low;
        ASSERT_EQ(sum.exponent, expected.exponent) << k << " " << low;
        if (oracle::available) {
            ASSERT_TRUE(sameResult(sum, oracle::toLongDouble(power) + oracle::toLongDouble(far)));
        }
    }
    int quotients = 0;
    for (int i = 0; i < 1000; ++i) {
        // A × 2^64 = D × Q + 2^31 with Q's low 32 bits 2^31: D odd, Q = t × 2^64 + Q0 where
        // D × Q0 = -2^31 modulo 2^64.
        const std::uint64_t d = (random.next() >> 32) | 0x80000001u;
        std::uint64_t inverse = d;
        for (int n = 0; n < 6; ++n)
            inverse *= 2 - d * inverse;
        const std::uint64_t q0 = std::uint64_t{0} - (inverse << 31);
        const Words dq0 = product(d, q0);
        const std::uint64_t below = dq0.low + (std::uint64_t{1} << 31);
        const std::uint64_t carry = dq0.high + (below < dq0.low ? 1 : 0);
        const std::uint64_t t =
            std::max<std::uint64_t>(top / d + 1, (random.next() >> 32) | 0x80000000u);
        const Words dt = product(d, t);
        const std::uint64_t a = dt.low + carry;
        // Then D × Q + 2^31 = A × 2^64, unless something is left below 2^64 or A has no 64 bits.
        if (below != 0 || dt.high != 0 || a < dt.low || a < top) continue;
        const std::uint64_t kept = static_cast<std::uint64_t>(t << 32 | q0 >> 32);
        const Value quotient = extended::divide(Value{false, 0, a}, Value{false, 0, d << 32});
        ASSERT_EQ(quotient.mantissa, kept + 1) << a << " / " << d;  // above the tie: up
        ASSERT_EQ(quotient.exponent, -64);
        ++quotients;
        if (oracle::available) {
            ASSERT_TRUE(sameResult(
                quotient, static_cast<oracle::E>(a) / (static_cast<oracle::E>(d) * 0x1p32L)));
        }
    }
    EXPECT_GT(quotients, 900);
}

TEST(ExtendedValue, ConversionsAreExact) {
    Random random(3);
    for (int i = 0; i < 100000; ++i) {
        const float f = random.finiteFloat();
        ASSERT_EQ(bits(extended::toFloat(extended::fromFloat(f))), bits(f)) << f;
        double d;
        const std::uint64_t b = random.next();
        std::memcpy(&d, &b, sizeof d);
        const auto n = static_cast<std::int64_t>(random.next());
        if (!oracle::available) continue;
        ASSERT_TRUE(sameResult(extended::fromFloat(f), f)) << f;
        if (std::isfinite(d)) {
            ASSERT_TRUE(sameResult(extended::fromDouble(d), d)) << d;
        }
        ASSERT_TRUE(sameResult(extended::fromInteger(n), static_cast<oracle::E>(n))) << n;
    }
    const std::int64_t ends[] = {0, 1, -1, std::numeric_limits<std::int64_t>::min(),
                                 std::numeric_limits<std::int64_t>::max()};
    const Value expected[] = {{false, 0, 0},
                              {false, -63, std::uint64_t{1} << 63},
                              {true, -63, std::uint64_t{1} << 63},
                              {true, 0, std::uint64_t{1} << 63},
                              {false, -1, ~std::uint64_t{0} << 1}};
    for (int k = 0; k < 5; ++k) {
        const Value v = extended::fromInteger(ends[k]);
        EXPECT_EQ(v.negative, expected[k].negative) << ends[k];
        EXPECT_EQ(v.exponent, expected[k].exponent) << ends[k];
        EXPECT_EQ(v.mantissa, expected[k].mantissa) << ends[k];
    }
}

// ---- The chase step ---------------------------------------------------------------------

struct DistributionRecord {
    chase_inputs::Distribution distribution;
    std::uint64_t hash;  // of chaseMix over the first inputs, as the x87 gives them
};

// clang-format off
constexpr DistributionRecord chaseRecords[] = {
    {chase_inputs::Distribution::uniformReals,  0x8F1DB0636D533390u},
    {chase_inputs::Distribution::programRings,  0x9C89D62C17B3EEBCu},
    {chase_inputs::Distribution::everyAlpha,    0x4A0175555577074Eu},
    {chase_inputs::Distribution::allFloats,     0x314291067B1F8F74u},
    {chase_inputs::Distribution::fewBits,       0xE197E300E5978990u},
    {chase_inputs::Distribution::nearMidpoints, 0x1CB22CBEC63D8A2Fu},
    {chase_inputs::Distribution::tinyAlphas,    0xF5128F3570FF4A9Cu},
};
// clang-format on

constexpr int chaseInputsPerDistribution = 200000;

// The mix in plain double arithmetic, each step stored as a double: rounded to 53 bits also
// where the compiler keeps doubles in the x87's 80-bit registers.
double plainDoubleMix(float alpha, float own, float next) {
    const double a = alpha;
    const volatile double rest = 1 - a, ownPart = a * own;
    const volatile double nextPart = rest * next;
    const volatile double sum = ownPart + nextPart;
    return sum;
}

// Both routes of chaseMix against the x87 where there is one; everywhere, the results hash to
// what the x87 gave. A plain double evaluation is counted too: the few-bit and near-midpoint
// inputs must catch it, or they would not test what they are for.
TEST(ChaseMix, MatchesTheX87OnEveryDistribution) {
    for (const auto& record : chaseRecords) {
        SCOPED_TRACE(std::string(chase_inputs::name(record.distribution)));
        // Every alpha pattern in the long run; here every 5333rd, from all of (0, 1).
        chase_inputs::Source source(record.distribution, 11, 5333);
        Hash hash;
        int differences = 0, exactDifferences = 0, doubleDifferences = 0;
        for (int i = 0; i < chaseInputsPerDistribution; ++i) {
            const auto in = source.next();
            const float mixed = extended::chaseMix(in.alpha, in.own, in.next);
            hash.add(mixed);
            if (!oracle::available) continue;
            const std::uint32_t expected = bits(oracle::chaseMix(in.alpha, in.own, in.next));
            if (bits(mixed) != expected && ++differences <= 3)
                ADD_FAILURE() << std::hexfloat << in.alpha << " " << in.own << " " << in.next;
            if (bits(extended::chaseMixExact(in.alpha, in.own, in.next)) != expected &&
                ++exactDifferences <= 3)
                ADD_FAILURE() << "exact: " << std::hexfloat << in.alpha << " " << in.own << " "
                              << in.next;
            if (bits(static_cast<float>(plainDoubleMix(in.alpha, in.own, in.next))) != expected)
                ++doubleDifferences;
        }
        EXPECT_EQ(hash.value(), record.hash);
        if (!oracle::available) continue;
        EXPECT_EQ(differences, 0);
        EXPECT_EQ(exactDifferences, 0);
        if (record.distribution == chase_inputs::Distribution::fewBits ||
            record.distribution == chase_inputs::Distribution::nearMidpoints) {
            EXPECT_GT(doubleDifferences, 0);
        }
    }
}

// Recorded from the x87: the ends of the ranges, ties, signed zeros, subnormal and overflowing
// results, and alphas at the double route's limits.
TEST(ChaseMix, EdgeCases) {
    // clang-format off
    const struct {
        float alpha, own, next;
        std::uint32_t expected;
    } cases[] = {
        {0x1p-149f,       639.999939f,      0.0f,             0x00000280},  // tiniest alpha
        {0x1p-149f,       0.0f,             639.999939f,      0x441FFFFF},
        {0x1p-30f,        100.0f,           0x1.000002p0f,    0x3F800002},  // below the double route
        {0x1p-29f,        100.0f,           0x1.000002p0f,    0x3F800003},  // its lowest alpha
        {0x1.fffffep-30f, 1.0f,             0x1.000002p0f,    0x3F800001},
        {0x1.fffffep-1f,  639.999939f,      0.0f,             0x441FFFFE},  // largest below 1
        {1.0f,            3.0f,             5.0f,             0x40400000},
        {0.5f,            1.0f,             0x1.000002p0f,    0x3F800000},  // tie, to even below
        {0.5f,            1.0f,             0x1.000006p0f,    0x3F800002},  // tie, to even above
        {0.75f,           0x1.000002p1f,    0x1p-60f,         0x3FC00002},  // a midpoint and a hair
        {0.75f,           0x1.000002p1f,    -0x1p-60f,        0x3FC00001},  // double gets this wrong
        // A midpoint, and (1 - alpha) x next, of 77 bits, a hair above half the x87's quantum
        // there: the x87 rounds it to 64 bits above that half, double onto it (a tie).
        {0x1.7fffdcp-20f, 0x1.8p+83f,       0x1.000018p+0f,   0x5F8FFFF3},
        {0x1.7fffdcp-20f, -0x1.8p+83f,      -0x1.000018p+0f,  0xDF8FFFF3},
        {0x1.7fffdcp-20f, 0x1.8p+83f,       -0x1.000018p+0f,  0x5F8FFFF2},
        {0x1.7fffdcp-20f, 0x1.8p+82f,       0x1.000018p+0f,   0x5F0FFFF3},
        {0.5f,            0.0f,             0.0f,             0x00000000},
        {0.5f,            -0.0f,            -0.0f,            0x80000000},  // -0 stays
        {0.5f,            1.0f,             -1.0f,            0x00000000},  // cancellation gives +0
        {0.5f,            0x1p-149f,        0.0f,             0x00000000},  // half a subnormal: to even
        {0.75f,           0x1p-149f,        0.0f,             0x00000001},
        {0x1.8p-1f,       -0x1p-126f,       0x1p-149f,        0x80600000},
        {0.5f,            0x1.fffffep127f,  0x1.fffffep127f,  0x7F7FFFFF},
        {-1.0f,           0x1.fffffep127f,  0x1.fffffep127f,  0x7F7FFFFF},  // 2 x FLT_MAX inside
        {2.0f,            0x1.fffffep127f,  0.0f,             0x7F800000},  // overflows
        {-1.0f,           -0x1.fffffep127f, 0x1.fffffep127f,  0x7F800000},
        {0x1p-20f,        0x1.fffffep127f,  -0x1.fffffep127f, 0xFF7FFFDF},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hexfloat << c.alpha << " " << c.own << " " << c.next);
        EXPECT_EQ(bits(extended::chaseMix(c.alpha, c.own, c.next)), c.expected);
        EXPECT_EQ(bits(extended::chaseMixExact(c.alpha, c.own, c.next)), c.expected);
        if (oracle::available) {
            EXPECT_EQ(bits(oracle::chaseMix(c.alpha, c.own, c.next)), c.expected);
        }
    }
}

// A run of mixes as chaseStep gives them, every edge case above amid mixes of the program's
// kind: with the quick route tried for the whole run first, for every alpha, a mix that needs
// another route (near a midpoint, where double gets it wrong, or out of the quick route's
// ranges) sends the whole run mix by mix, and each result is that mix's own.
TEST(ChaseMixes, EdgeCasesAmidARun) {
    constexpr std::size_t count = 5, edge = 2;
    float own[count] = {100.5f, 37.25f, 0, 401.0f, 2.5f};
    float next[count] = {300.25f, 12.5f, 0, 7.75f, 600.0f};
    const struct {
        float alpha, own, next;
        std::uint32_t expected;
    } cases[] = {
        {0x1.7fffdcp-20f, 0x1.8p+83f, 0x1.000018p+0f, 0x5F8FFFF3},  // near a midpoint
        {0.75f, 0x1.000002p1f, -0x1p-60f, 0x3FC00001},              // next negative
        {0.5f, 0x1p-149f, 0.0f, 0x00000000},                        // own too small
        {-1.0f, 0x1.fffffep127f, 0x1.fffffep127f, 0x7F7FFFFF},      // alpha out of range
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hexfloat << c.alpha << " " << c.own << " " << c.next);
        extended::MixWeights weights = extended::mixWeights(c.alpha);
        weights.runsFirst = true;
        own[edge] = c.own;
        next[edge] = c.next;
        float mixed[count];
        extended::chaseMixes(weights, own, next, mixed, count);
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint32_t expected =
                k == edge ? c.expected : bits(extended::chaseMix(c.alpha, own[k], next[k]));
            EXPECT_EQ(bits(mixed[k]), expected) << k;
        }
    }
}

// Runs of one alpha from every distribution, as long as the program's rings at most, both
// ways a run goes (all quick at first, or mix by mix from the start), against each mix alone.
TEST(ChaseMixes, RunsMatchEachMixOnEveryDistribution) {
    for (const auto distribution : chase_inputs::allDistributions) {
        SCOPED_TRACE(std::string(chase_inputs::name(distribution)));
        chase_inputs::Source source(distribution, 23, 5333);
        std::vector<chase_inputs::Input> run;
        int differences = 0;
        const auto check = [&] {
            std::vector<float> own, next, mixed(run.size());
            for (const auto& in : run) {
                own.push_back(in.own);
                next.push_back(in.next);
            }
            for (const bool runsFirst : {false, true}) {
                extended::MixWeights weights = extended::mixWeights(run[0].alpha);
                weights.runsFirst = runsFirst;
                extended::chaseMixes(weights, own.data(), next.data(), mixed.data(), run.size());
                for (std::size_t k = 0; k < run.size(); ++k) {
                    const auto& in = run[k];
                    if (bits(mixed[k]) != bits(extended::chaseMix(in.alpha, in.own, in.next)) &&
                        ++differences <= 3)
                        ADD_FAILURE()
                            << std::hexfloat << in.alpha << " " << in.own << " " << in.next;
                }
            }
            run.clear();
        };
        for (int i = 0; i < chaseInputsPerDistribution / 4; ++i) {
            const auto in = source.next();
            if (!run.empty() && (bits(in.alpha) != bits(run[0].alpha) || run.size() == 100))
                check();
            run.push_back(in);
        }
        check();
    }
}

// Infinities and NaNs never occur in the program; they give what double arithmetic gives
// (a NaN's bits vary with the target, so only its being a NaN is checked).
TEST(ChaseMix, NonFiniteInputsFollowIeeeArithmetic) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float cases[][3] = {{0.5f, inf, 1}, {0.5f, 1, -inf}, {0.5f, inf, -inf}, {1, 1, inf},
                              {nan, 1, 2},    {0.5f, nan, 2},  {inf, 1, 2},       {0, inf, 1}};
    for (const auto& c : cases) {
        const double a = c[0];
        const auto expected = static_cast<float>(a * c[1] + (1 - a) * c[2]);
        const float mixed = extended::chaseMix(c[0], c[1], c[2]);
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(mixed)) << c[0] << " " << c[1] << " " << c[2];
        else
            EXPECT_EQ(bits(mixed), bits(expected)) << c[0] << " " << c[1] << " " << c[2];
    }
}

// ---- The intro's ring ---------------------------------------------------------------------

// clang-format off
constexpr struct {
    float angle;
    std::uint32_t theta, x, y;
} introDots[] = {
    {  0, 0x00000000, 0x44020000, 0x43700000},
    {  5, 0x3DB2B8C3, 0x4401CF4B, 0x4380B730},
    { 10, 0x3E32B8C3, 0x44013D8A, 0x43895D65},
    { 15, 0x3E860A92, 0x44004BDA, 0x4391E1C5},
    { 20, 0x3EB2B8C3, 0x43FDF822, 0x439A33B7},
    { 25, 0x3EDF66F3, 0x43FAA17B, 0x43A24307},
    { 30, 0x3F060A92, 0x43F69A40, 0x43AA0000},
    { 35, 0x3F1C61AA, 0x43F1EA4B, 0x43B15B8F},
    { 40, 0x3F32B8C3, 0x43EC9ABD, 0x43B8475D},
    { 45, 0x3F490FDB, 0x43E6B5EF, 0x43BEB5EF},
    { 50, 0x3F5F66F3, 0x43E0475D, 0x43C49ABD},
    { 55, 0x3F75BE0C, 0x43D95B8E, 0x43C9EA4B},
    { 60, 0x3F860A92, 0x43D20000, 0x43CE9A40},
    { 65, 0x3F91361E, 0x43CA4307, 0x43D2A17B},
    { 70, 0x3F9C61AA, 0x43C233B7, 0x43D5F822},
    { 75, 0x3FA78D36, 0x43B9E1C5, 0x43D897B3},
    { 80, 0x3FB2B8C3, 0x43B15D64, 0x43DA7B14},
    { 85, 0x3FBDE44F, 0x43A8B72F, 0x43DB9E96},
    { 90, 0x3FC90FDB, 0x43A00000, 0x43DC0000},
    { 95, 0x3FD43B67, 0x439748D0, 0x43DB9E96},
    {100, 0x3FDF66F3, 0x438EA29B, 0x43DA7B14},
    {105, 0x3FEA9280, 0x43861E3B, 0x43D897B3},
    {110, 0x3FF5BE0C, 0x437B9890, 0x43D5F821},
    {115, 0x400074CC, 0x436B79F1, 0x43D2A17B},
    {120, 0x40060A92, 0x435BFFFF, 0x43CE9A40},
    {125, 0x400BA058, 0x434D48E2, 0x43C9EA4B},
    {130, 0x4011361E, 0x433F7146, 0x43C49ABD},
    {135, 0x4016CBE4, 0x43329422, 0x43BEB5EF},
    {140, 0x401C61AA, 0x4326CA86, 0x43B8475D},
    {145, 0x4021F770, 0x431C2B6B, 0x43B15B8F},
    {150, 0x40278D36, 0x4312CB80, 0x43AA0000},
    {155, 0x402D22FD, 0x430ABD0A, 0x43A24306},
    {160, 0x4032B8C3, 0x43040FBC, 0x439A33B6},
    {165, 0x40384E89, 0x42FDA131, 0x4391E1C4},
    {170, 0x403DE44F, 0x42F613AF, 0x43895D64},
    {175, 0x40437A15, 0x42F185A9, 0x4380B72F},
    {180, 0x40490FDB, 0x42F00000, 0x436FFFFF},
    {185, 0x404EA5A1, 0x42F185AA, 0x435E919F},
    {190, 0x40543B67, 0x42F613B0, 0x434D4536},
    {195, 0x4059D12D, 0x42FDA132, 0x433C3C77},
    {200, 0x405F66F3, 0x43040FBD, 0x432B9891},
    {205, 0x4064FCB9, 0x430ABD0B, 0x431B79F2},
    {210, 0x406A9280, 0x4312CB81, 0x430BFFFD},
    {215, 0x40702846, 0x431C2B6C, 0x42FA91C1},
    {220, 0x4075BE0C, 0x4326CA88, 0x42DEE289},
    {225, 0x407B53D2, 0x43329424, 0x42C52841},
    {230, 0x408074CC, 0x433F7148, 0x42AD950A},
    {235, 0x40833FAF, 0x434D48E4, 0x429856D3},
    {240, 0x40860A92, 0x435C0001, 0x428596FE},
    {245, 0x4088D575, 0x436B79F3, 0x426AF428},
    {250, 0x408BA058, 0x437B9893, 0x42503EF2},
    {255, 0x408E6B3B, 0x43861E3C, 0x423B4263},
    {260, 0x4091361E, 0x438EA29C, 0x422C275F},
    {265, 0x40940101, 0x439748D0, 0x42230B53},
    {270, 0x4096CBE4, 0x43A00000, 0x42200000},
    {275, 0x409996C7, 0x43A8B730, 0x42230B53},
    {280, 0x409C61AA, 0x43B15D65, 0x422C275F},
    {285, 0x409F2C8D, 0x43B9E1C4, 0x423B4263},
    {290, 0x40A1F770, 0x43C233B7, 0x42503EF2},
    {295, 0x40A4C253, 0x43CA4307, 0x426AF429},
    {300, 0x40A78D36, 0x43D1FFFF, 0x428596FE},
    {305, 0x40AA581A, 0x43D95B91, 0x429856DA},
    {310, 0x40AD22FD, 0x43E0475F, 0x42AD9512},
    {315, 0x40AFEDE0, 0x43E6B5F1, 0x42C5284A},
    {320, 0x40B2B8C3, 0x43EC9ABE, 0x42DEE293},
    {325, 0x40B583A6, 0x43F1EA4C, 0x42FA91CC},
    {330, 0x40B84E89, 0x43F69A41, 0x430C0003},
    {335, 0x40BB196C, 0x43FAA17B, 0x431B79F5},
    {340, 0x40BDE44F, 0x43FDF822, 0x432B9895},
    {345, 0x40C0AF32, 0x44004BDA, 0x433C3C7A},
    {350, 0x40C37A15, 0x44013D8A, 0x434D4539},
    {355, 0x40C644F8, 0x4401CF4B, 0x435E91A3},
    {360, 0x40C90FDB, 0x44020000, 0x43700002},
};
// clang-format on

TEST(Intro, RingOfDotsIsTheX87s) {
    EXPECT_EQ(bits(extended::introPi()), 0x40490FDBu);
    if (oracle::available) {
        EXPECT_EQ(bits(oracle::introPi()), 0x40490FDBu);
    }
    ASSERT_EQ(std::size(introDots), 73u);
    for (const auto& dot : introDots) {
        SCOPED_TRACE(dot.angle);
        const float theta = extended::introAngle(dot.angle, extended::introPi());
        EXPECT_EQ(bits(theta), dot.theta);
        EXPECT_EQ(bits(extended::introDotX(fromBits(dot.theta))), dot.x);
        EXPECT_EQ(bits(extended::introDotY(fromBits(dot.theta))), dot.y);
        if (!oracle::available) continue;
        EXPECT_EQ(bits(oracle::introAngle(dot.angle, oracle::introPi())), dot.theta);
        EXPECT_EQ(bits(oracle::introDotX(fromBits(dot.theta))), dot.x);
        EXPECT_EQ(bits(oracle::introDotY(fromBits(dot.theta))), dot.y);
    }
}

// How far a value lies from the nearest midpoint between two floats, in ulps of its float.
double midpointDistance(double v) {
    const auto f = static_cast<float>(v);
    const double ulp = std::nextafter(f, std::numeric_limits<float>::infinity()) - double{f};
    const double below = double{f} - std::nextafter(f, 0.0f);
    const double half = (v >= f ? ulp : below) / 2;
    return (half - std::fabs(v - f)) / ulp;
}

// The dots are the only place where a libm's cos and sin enter. Each dot's value lies at least
// 2^-10 of an ulp from a midpoint between floats (the nearest, 305 degrees, 2^-9.1), and the
// ulps there are 2^-18 and up: any cos or sin within 2^-36 of the truth, in any format, gives
// the same floats.
TEST(Intro, DotsLieFarFromEveryMidpoint) {
    double nearest = 1;
    for (const auto& dot : introDots) {
        const double theta = fromBits(dot.theta);
        nearest = std::min(nearest, midpointDistance(200 * std::cos(theta) + 320));
        nearest = std::min(nearest, midpointDistance(200 * std::sin(theta) + 240));
    }
    EXPECT_GT(nearest, 0x1p-10);
}

// ---- The clocks ---------------------------------------------------------------------------

// A day of hundredths, and a few beyond.
TEST(Clocks, StrictSecondsForEveryHundredthOfTheDay) {
    Hash hash;
    int differences = 0;
    for (std::int64_t h = 0; h < 8'640'100; ++h) {
        const float seconds = extended::secondsOfHundredths(h);
        hash.add(seconds);
        if (oracle::available && bits(seconds) != bits(oracle::secondsOfHundredths(h)) &&
            ++differences <= 3)
            ADD_FAILURE() << h;
    }
    EXPECT_EQ(hash.value(), 0xE5DA58C241CECAABu);
}

// A day of ticks (1573040), and a few beyond.
TEST(Clocks, LenientSecondsForEveryTickOfTheDay) {
    Hash hash;
    int differences = 0;
    for (std::int64_t t = 0; t < 1'573'140; ++t) {
        const float seconds = extended::secondsOfClockTicks(t);
        hash.add(seconds);
        if (oracle::available && bits(seconds) != bits(oracle::secondsOfClockTicks(t)) &&
            ++differences <= 3)
            ADD_FAILURE() << t;
    }
    EXPECT_EQ(hash.value(), 0x76CA98797D3C5937u);
}

// ---- The trace points ---------------------------------------------------------------------

// Every whole pair the prompts allow, which is what users type.
TEST(TracePoints, EveryWholePair) {
    Hash hash;
    int differences = 0;
    for (int ring = 3; ring <= 100; ++ring) {
        for (int trace = 100; trace <= 10000; ++trace) {
            const float multiple = extended::wholeMultipleBelow(trace, ring);
            hash.add(multiple);
            if (oracle::available &&
                bits(multiple) != bits(oracle::wholeMultipleBelow(trace, ring)) &&
                ++differences <= 3)
                ADD_FAILURE() << trace << " " << ring;
        }
    }
    EXPECT_EQ(hash.value(), 0xEDAC8F3EAB2C7B32u);
}

// Fractional values in the ranges, trace points a float or two from a multiple (where the
// quotient's rounding could cross a whole number), and any finite floats at all.
TEST(TracePoints, FractionalNearMultiplesAndAnyFloats) {
    Random random(5);
    Hash hash;
    int differences = 0;
    auto check = [&](float trace, float ring) {
        const float multiple = extended::wholeMultipleBelow(trace, ring);
        hash.add(multiple);
        if (oracle::available && bits(multiple) != bits(oracle::wholeMultipleBelow(trace, ring)) &&
            ++differences <= 3)
            ADD_FAILURE() << std::hexfloat << trace << " " << ring;
    };
    for (int i = 0; i < 100000; ++i) {
        const float ring = random.uniform(3, 100);
        check(random.uniform(100, 10000), ring);
        float trace = static_cast<float>(random.between(2, 3333) * double{ring});
        for (int k = 0; k < 3; ++k)
            trace = std::nextafter(trace, 0.0f);
        for (int k = 0; k < 6; ++k, trace = std::nextafter(trace, 10000.0f))
            if (trace >= 100 && trace <= 10000) check(trace, ring);
        const float divisor = random.finiteFloat();
        if (divisor != 0) check(random.finiteFloat(), divisor);
    }
    EXPECT_EQ(hash.value(), 0x8637581E05BAC6D2u);
}

// ---- Indices ------------------------------------------------------------------------------

// The loops over points run to ringPoints - 1 and index i + 1, for every ringPoints a float in
// [3, 100] and i a whole number up to 101: each is exact in float, so no format can give
// another value, and rounding it to a whole number sees the same number everywhere.
TEST(Indices, LimitsAndNeighboursAreExactInFloat) {
    int inexact = 0;
    for (float ring = 3; ring <= 100; ring = std::nextafter(ring, 101.0f)) {
        if (static_cast<double>(ring - 1) != static_cast<double>(ring) - 1) ++inexact;
    }
    for (float i = 1; i <= 101; i = i + 1) {
        if (static_cast<double>(i + 1) != static_cast<double>(i) + 1) ++inexact;
    }
    EXPECT_EQ(inexact, 0);
}

// ---- The start ring and the step counter ----------------------------------------------------

// Every fourth unit of the strict generator (k / 2^24) and a sweep of the lenient one's
// (k / 2^31), times the screen's width and height; the long differential run takes them all.
TEST(StartRing, ScaledUnits) {
    Hash hash;
    int differences = 0;
    auto check = [&](double unit, float extent) {
        const float scaled = extended::scaledUnit(unit, extent);
        hash.add(scaled);
        if (oracle::available && bits(scaled) != bits(oracle::scaledUnit(unit, extent)) &&
            ++differences <= 3)
            ADD_FAILURE() << std::hexfloat << unit << " " << extent;
    };
    for (std::uint32_t k = 0; k < 1u << 24; k += 4) {
        check(k * 0x1p-24, 640);
        check(k * 0x1p-24, 480);
    }
    for (std::uint32_t k = 0x7FFFFFFF; k > 1000; k -= 997) {
        check(k * 0x1p-31, 640);
        check(k * 0x1p-31, 480);
    }
    EXPECT_EQ(hash.value(), 0x1A7F181B34303293u);
}

// The loop of steps for fractional and whole ring and trace points, and the two operations on
// any finite floats.
TEST(StepCounter, AdvancesAndStopsAsTheX87s) {
    Random random(7);
    Hash hash;
    for (int i = 0; i < 3000; ++i) {
        const bool whole = i % 2 == 0;
        const float ring =
            whole ? static_cast<float>(random.between(3, 100)) : random.uniform(3, 100);
        const float trace =
            whole ? static_cast<float>(random.between(100, 10000)) : random.uniform(100, 10000);
        float counter = 1, expected = 1;
        while (extended::sumIsBelow(counter, ring, trace)) {
            if (oracle::available) {
                ASSERT_TRUE(oracle::sumIsBelow(expected, ring, trace)) << ring << " " << trace;
            }
            counter = extended::sumOfSingles(counter, ring);
            expected = oracle::sumOfSingles(expected, ring);
            hash.add(counter);
            if (oracle::available) {
                ASSERT_EQ(bits(counter), bits(expected)) << ring << " " << trace;
            }
        }
        if (oracle::available) {
            ASSERT_FALSE(oracle::sumIsBelow(expected, ring, trace)) << ring << " " << trace;
        }
    }
    for (int i = 0; i < 200000; ++i) {
        const float a = random.finiteFloat(), b = random.finiteFloat();
        // Half the limits at the sum itself, where a rounding of the sum would show.
        const float limit = i % 2 == 0 ? random.finiteFloat() : extended::sumOfSingles(a, b);
        const float sum = extended::sumOfSingles(a, b);
        const bool below = extended::sumIsBelow(a, b, limit);
        hash.add(sum);
        hash.add(static_cast<std::uint32_t>(below));
        // The integer route alone, which the sums that double cannot hold take.
        ASSERT_EQ(bits(extended::sumOfSinglesExact(a, b)), bits(sum));
        ASSERT_EQ(extended::sumIsBelowExact(a, b, limit), below);
        if (!oracle::available) continue;
        ASSERT_EQ(bits(sum), bits(oracle::sumOfSingles(a, b)));
        ASSERT_EQ(below, oracle::sumIsBelow(a, b, limit))
            << std::hexfloat << a << " " << b << " " << limit;
    }
    EXPECT_EQ(hash.value(), 0xC868C7EE4C7CE3D8u);
}

// Whole numbers where a float stops holding their sums: below 2^24 the float sum is exact, above
// it the sum rounds once, to even, and the test sees the exact sum.
TEST(StepCounter, SumsPastWholeFloats) {
    struct Case {
        float a, b, limit;
        float sum;
        bool below;
    };
    // clang-format off
    const Case cases[] = {
        {16777215.0f, 1.0f, 16777216.0f, 16777216.0f, false},  // exact in float, on the limit
        {16777214.0f, 1.0f, 16777216.0f, 16777215.0f, true},
        {16777216.0f, 1.0f, 16777216.0f, 16777216.0f, false},  // 2^24 + 1 rounds down to even
        {16777218.0f, 1.0f, 16777220.0f, 16777220.0f, true},   // 2^24 + 3 rounds up, is below
        {16777218.0f, 3.0f, 16777220.0f, 16777220.0f, false},  // exact again, on the limit
        {-16777218.0f, -1.0f, -16777219.0f, -16777220.0f, false},
        {-0.0f, -0.0f, 0.0f, -0.0f, false},
        {3.5f, 0.25f, 3.75f, 3.75f, false},  // fractional, exact in float
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(bits(extended::sumOfSingles(c.a, c.b)), bits(c.sum)) << c.a << " + " << c.b;
        EXPECT_EQ(extended::sumIsBelow(c.a, c.b, c.limit), c.below) << c.a << " + " << c.b;
        if (!oracle::available) continue;
        EXPECT_EQ(bits(oracle::sumOfSingles(c.a, c.b)), bits(c.sum)) << c.a << " + " << c.b;
        EXPECT_EQ(oracle::sumIsBelow(c.a, c.b, c.limit), c.below) << c.a << " + " << c.b;
    }
}

}  // namespace
