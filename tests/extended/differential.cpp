// The long differential run: the chase step's routes (mix by mix, in runs of one alpha as
// chaseMixes takes them, and by integers alone) against the x87's long double over
// `count` inputs of each distribution (every alpha pattern at least once), the 64-bit
// operations and the step counter over as many random operands, and the start ring over every
// unit of both generators.
//   velmora_differential [count] [threads]
// Prints one line per distribution; exits 1 if any result differs from the x87's.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "chase_inputs.h"
#include "oracle.h"
#include "services/extended.h"

namespace {

struct Tally {
    std::atomic<std::uint64_t> inputs{0}, differences{0}, exactDifferences{0}, doubleDifferences{0};
};

// For the chase step, also the integer route alone and a plain double evaluation, which shows
// what the inputs are able to catch.
void report(const char* name, const Tally& t, double seconds, bool chase) {
    std::printf("%-20s %13llu inputs, %llu differ", name,
                static_cast<unsigned long long>(t.inputs.load()),
                static_cast<unsigned long long>(t.differences.load()));
    if (chase)
        std::printf(" (integer route alone %llu; plain double %llu)",
                    static_cast<unsigned long long>(t.exactDifferences.load()),
                    static_cast<unsigned long long>(t.doubleDifferences.load()));
    std::printf(", %.0f s\n", seconds);
    std::fflush(stdout);
}

template <typename Work>
double inParallel(int threads, Work work) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(work, t);
    for (auto& thread : pool)
        thread.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void noteDifference(const char* what, float a, float b, float c) {
    std::fprintf(stderr, "%s differs: %a %a %a\n", what, static_cast<double>(a),
                 static_cast<double>(b), static_cast<double>(c));
}

// Inputs of one alpha for chaseMixes, as long as the program's rings at most.
struct Run {
    static constexpr std::size_t longest = 100;
    std::vector<chase_inputs::Input> inputs;
    std::vector<std::uint32_t> expected;
    std::vector<float> own, next, mixed;
};

void runChase(chase_inputs::Distribution d, std::uint64_t count, int threads, Tally& t) {
    const bool everyAlpha = d == chase_inputs::Distribution::everyAlpha;
    if (everyAlpha) count = std::max(count, chase_inputs::alphaPatterns);
    const std::uint64_t share = (count + threads - 1) / threads;
    const double seconds = inParallel(threads, [&](int thread) {
        const std::uint64_t first = share * static_cast<std::uint64_t>(thread);
        const std::uint64_t last = std::min(count, first + share);
        // Every alpha in turn: this thread's patterns are a run of the whole range.
        chase_inputs::Source source(d, everyAlpha ? first : 1000 + first, 1);
        std::uint64_t differences = 0, exact = 0, plain = 0;
        // Inputs of one alpha in a row, mixed as one run when the next one's alpha differs.
        Run run;
        const auto mixRun = [&] {
            if (run.inputs.empty()) return;
            run.own.clear();
            run.next.clear();
            for (const auto& in : run.inputs) {
                run.own.push_back(in.own);
                run.next.push_back(in.next);
            }
            run.mixed.resize(run.inputs.size());
            extended::chaseMixes(extended::mixWeights(run.inputs[0].alpha), run.own.data(),
                                 run.next.data(), run.mixed.data(), run.mixed.size());
            for (std::size_t k = 0; k < run.mixed.size(); ++k) {
                const auto& in = run.inputs[k];
                if (oracle::bits(run.mixed[k]) != run.expected[k] && ++differences <= 5)
                    noteDifference("chaseMixes", in.alpha, in.own, in.next);
            }
            run.inputs.clear();
            run.expected.clear();
        };
        for (std::uint64_t i = first; i < last; ++i) {
            const auto in = source.next();
            const std::uint32_t expected =
                oracle::bits(oracle::chaseMix(in.alpha, in.own, in.next));
            if (oracle::bits(extended::chaseMix(in.alpha, in.own, in.next)) != expected) {
                if (++differences <= 5) noteDifference("chaseMix", in.alpha, in.own, in.next);
            }
            if (!run.inputs.empty() &&
                (oracle::bits(in.alpha) != oracle::bits(run.inputs[0].alpha) ||
                 run.inputs.size() == Run::longest))
                mixRun();
            run.inputs.push_back(in);
            run.expected.push_back(expected);
            if (oracle::bits(extended::chaseMixExact(in.alpha, in.own, in.next)) != expected) {
                if (++exact <= 5) noteDifference("chaseMixExact", in.alpha, in.own, in.next);
            }
            const double a = in.alpha;
            if (oracle::bits(static_cast<float>(a * in.own + (1 - a) * in.next)) != expected)
                ++plain;
        }
        mixRun();
        t.inputs += last > first ? last - first : 0;
        t.differences += differences;
        t.exactDifferences += exact;
        t.doubleDifferences += plain;
    });
    report(std::string(chase_inputs::name(d)).c_str(), t, seconds, true);
}

std::uint64_t splitMix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

// Random operands over the whole range that products of floats reach, each operation at once.
void runOperations(std::uint64_t count, int threads, Tally& t) {
    const std::uint64_t share = (count + threads - 1) / threads;
    const double seconds = inParallel(threads, [&](int thread) {
        std::uint64_t state = 0x1234567 + static_cast<std::uint64_t>(thread);
        auto random = [&state] { return splitMix(state); };
        auto value = [&random](std::int32_t exponent) {
            return extended::Value{random() % 2 == 0, exponent - 63,
                                   random() | std::uint64_t{1} << 63};
        };
        std::uint64_t differences = 0;
        for (std::uint64_t i = 0; i < share; ++i) {
            const extended::Value a = value(static_cast<std::int32_t>(random() % 400) - 200);
            // b near a's scale half the time, so that sums cancel and round at every place.
            const auto offset = static_cast<std::int32_t>(random() % 140) - 70;
            const extended::Value b =
                value(i % 2 == 0 ? a.exponent + 63 + offset
                                 : static_cast<std::int32_t>(random() % 400) - 200);
            const oracle::E x = oracle::toLongDouble(a), y = oracle::toLongDouble(b);
            const auto same = [](extended::Value v, oracle::E e) {
                const oracle::E r = oracle::toLongDouble(v);
                return r == e && std::signbit(r) == std::signbit(e);
            };
            const bool ok =
                same(extended::add(a, b), x + y) && same(extended::subtract(a, b), x - y) &&
                same(extended::multiply(a, b), x * y) && same(extended::divide(a, b), x / y) &&
                oracle::bits(extended::toFloat(a)) == oracle::bits(static_cast<float>(x));
            if (!ok && ++differences <= 5)
                std::fprintf(stderr, "operations differ: %La %La\n", x, y);
        }
        t.inputs += share;
        t.differences += differences;
    });
    report("64-bit operations", t, seconds, false);
}

// The step counter's advance and test, both routes, over whole numbers as the program has them
// (a counter 1 + k × points below 2^25), fractional points and trace points, and any finite
// floats; the limit is half the time the sum itself, where a rounding of it would show.
void runStepCounter(std::uint64_t count, int threads, Tally& t) {
    const std::uint64_t share = (count + threads - 1) / threads;
    const double seconds = inParallel(threads, [&](int thread) {
        std::uint64_t state = 0x5151 + static_cast<std::uint64_t>(thread);
        auto random = [&state] { return splitMix(state); };
        auto anyFloat = [&random] {
            for (;;) {
                const float f = oracle::fromBits(static_cast<std::uint32_t>(random()));
                if (std::isfinite(f)) return f;
            }
        };
        std::uint64_t differences = 0;
        for (std::uint64_t i = 0; i < share; ++i) {
            float a, b, limit;
            switch (i % 3) {
                case 0:  // a counter of whole points against whole trace points
                    b = static_cast<float>(1 + random() % 100);
                    a = 1 + b * static_cast<float>(random() % ((1u << 25) / 101));
                    limit = static_cast<float>(random() % (1u << 25));
                    break;
                case 1:  // fractional points and trace points
                    b = static_cast<float>(3 + static_cast<double>(random() >> 11) * 0x1p-53 * 97);
                    a = static_cast<float>(1 + static_cast<double>(random() >> 11) * 0x1p-53 * 1e4);
                    limit = static_cast<float>(100 + static_cast<double>(random() >> 11) * 0x1p-53 *
                                                         9900);
                    break;
                default:
                    a = anyFloat();
                    b = anyFloat();
                    limit = anyFloat();
                    break;
            }
            if (random() % 2 == 0) limit = oracle::sumOfSingles(a, b);
            const std::uint32_t sum = oracle::bits(oracle::sumOfSingles(a, b));
            const bool below = oracle::sumIsBelow(a, b, limit);
            const bool same = oracle::bits(extended::sumOfSingles(a, b)) == sum &&
                              oracle::bits(extended::sumOfSinglesExact(a, b)) == sum &&
                              extended::sumIsBelow(a, b, limit) == below &&
                              extended::sumIsBelowExact(a, b, limit) == below;
            if (!same && ++differences <= 5) noteDifference("step counter", a, b, limit);
        }
        t.inputs += share;
        t.differences += differences;
    });
    report("step counter", t, seconds, false);
}

// Every unit k / 2^bits of a generator (24 strict, 31 lenient) times 640 and 480.
void runUnits(const char* name, int bits, int threads, Tally& t) {
    const std::uint64_t units = std::uint64_t{1} << bits;
    const double step = std::ldexp(1.0, -bits);
    const std::uint64_t share = units / static_cast<std::uint64_t>(threads);
    const double seconds = inParallel(threads, [&](int thread) {
        const std::uint64_t first = share * static_cast<std::uint64_t>(thread);
        const std::uint64_t last = thread + 1 == threads ? units : first + share;
        std::uint64_t differences = 0;
        for (std::uint64_t k = first; k < last; ++k) {
            const double unit = static_cast<double>(k) * step;
            for (const float extent : {640.0f, 480.0f}) {
                if (oracle::bits(extended::scaledUnit(unit, extent)) !=
                        oracle::bits(oracle::scaledUnit(unit, extent)) &&
                    ++differences <= 5)
                    std::fprintf(stderr, "scaledUnit differs: %a\n", unit);
            }
        }
        t.inputs += 2 * (last - first);
        t.differences += differences;
    });
    report(name, t, seconds, false);
}

}  // namespace

int main(int argc, char** argv) {
    if (!oracle::available) {
        std::fprintf(stderr, "long double is not the x87 format here: nothing to compare with\n");
        return 2;
    }
    const std::uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000'000;
    const int threads = argc > 2 ? std::atoi(argv[2]) : 8;
    if (count == 0 || threads < 1) {
        std::fprintf(stderr, "usage: %s [count] [threads]\n", argv[0]);
        return 2;
    }
    std::uint64_t differences = 0;
    for (const auto d : chase_inputs::allDistributions) {
        Tally t;
        runChase(d, count, threads, t);
        differences += t.differences + t.exactDifferences;
    }
    Tally operations, stepCounter, strictUnits, lenientUnits;
    runOperations(count, threads, operations);
    runStepCounter(count, threads, stepCounter);
    runUnits("strict start ring", 24, threads, strictUnits);
    runUnits("lenient start ring", 31, threads, lenientUnits);
    differences += operations.differences + stepCounter.differences + strictUnits.differences +
                   lenientUnits.differences;
    std::printf("%s\n", differences == 0 ? "no differences" : "DIFFERENCES FOUND");
    return differences == 0 ? 0 : 1;
}
