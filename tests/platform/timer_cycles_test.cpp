// Timer cycles and nanoseconds, both ways: exact also where the plain product would leave
// 64 bits (after about four hours).
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/machine.h"

namespace {

struct Conversion {
    std::uint64_t from;
    std::uint64_t to;
};

TEST(TimerCycles, OfNanosecondsRoundDown) {
    // clang-format off
    const Conversion cases[] = {
        {0,                       0},
        {999'999'999,             1'193'181},  // just short of a second
        {1'000'000'000,           1'193'182},
        {54'925'401,              65'535},     // just short of a clock tick
        {54'925'402,              65'536},
        {315'576'000'000'000'000, 376'539'602'832'000},  // ten years
    };
    // clang-format on
    for (const Conversion& c : cases)
        EXPECT_EQ(machine::cyclesOfNanoseconds(c.from), c.to) << c.from << " ns";
}

TEST(TimerCycles, NanosecondsOfCyclesRoundDown) {
    // clang-format off
    const Conversion cases[] = {
        {1,                   838},
        {65'536,              54'925'401},
        {1'193'182,           1'000'000'000},
        {1'193'183,           1'000'000'838},
        {376'537'000'000'000, 315'573'818'579'227'645},  // ten years
    };
    // clang-format on
    for (const Conversion& c : cases)
        EXPECT_EQ(machine::nanosecondsOfCycles(c.from), c.to) << c.from << " cycles";
}

// A wait for a cycle count ends a nanosecond after its time: the timer then reads that count,
// neither one short (an early wake-up) nor one more.
TEST(TimerCycles, ANanosecondPastTheTimeOfACountReadsThatCount) {
    for (const std::uint64_t cycles :
         {std::uint64_t{1}, std::uint64_t{2047}, std::uint64_t{65'536}, std::uint64_t{1'193'181},
          std::uint64_t{1'193'182}, std::uint64_t{376'537'000'000'001}})
        EXPECT_EQ(machine::cyclesOfNanoseconds(machine::nanosecondsOfCycles(cycles) + 1), cycles)
            << cycles << " cycles";
}

}  // namespace
