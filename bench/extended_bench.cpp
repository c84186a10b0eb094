// The chase step in portable code against the long double expression it replaces: over an
// array of independent steps (throughput) and as a chain where each step needs the last one's
// result (latency). ns_per_step is the figure to compare.
#include <benchmark/benchmark.h>

#include <vector>

#include "../tests/extended/chase_inputs.h"
#include "../tests/extended/oracle.h"
#include "services/extended.h"

namespace {

using Mix = float (*)(float, float, float);

float plainDouble(float alpha, float own, float next) {
    const double a = alpha;
    return static_cast<float>(a * own + (1 - a) * next);
}

constexpr int steps = 4096;

// With alpha 0.5 (typed by a user), many mixes of ring points fall exactly on a midpoint.
enum class Alpha { asDrawn, half };

std::vector<chase_inputs::Input> inputs(chase_inputs::Distribution d, Alpha alpha) {
    chase_inputs::Source source(d, 1);
    std::vector<chase_inputs::Input> all(steps);
    for (auto& in : all) {
        in = source.next();
        if (alpha == Alpha::half) in.alpha = 0.5f;
    }
    return all;
}

// Shown as seconds with a prefix: "2.5n" is 2.5 ns a step.
void perStep(benchmark::State& st) {
    st.counters["seconds_per_step"] =
        benchmark::Counter(static_cast<double>(st.iterations()) * steps,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

constexpr auto program = chase_inputs::Distribution::programRings;
constexpr auto midpoints = chase_inputs::Distribution::nearMidpoints;

template <Mix mix, chase_inputs::Distribution d, Alpha alpha = Alpha::asDrawn>
void throughput(benchmark::State& st) {
    const auto in = inputs(d, alpha);
    std::vector<float> out(steps);
    for (auto _ : st) {
        for (int i = 0; i < steps; ++i)
            out[i] = mix(in[i].alpha, in[i].own, in[i].next);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    perStep(st);
}

// One point chasing a moving target: each step starts from the one before.
template <Mix mix>
void chain(benchmark::State& st) {
    const auto in = inputs(program, Alpha::asDrawn);
    float point = in[0].own;
    for (auto _ : st) {
        for (int i = 0; i < steps; ++i)
            point = mix(in[i].alpha, point, in[i].next);
        benchmark::DoNotOptimize(point);
    }
    perStep(st);
}

BENCHMARK_TEMPLATE(throughput, oracle::chaseMix, program);
BENCHMARK_TEMPLATE(throughput, extended::chaseMix, program);
BENCHMARK_TEMPLATE(throughput, plainDouble, program);
BENCHMARK_TEMPLATE(throughput, extended::chaseMixExact, program);
BENCHMARK_TEMPLATE(throughput, oracle::chaseMix, program, Alpha::half);
BENCHMARK_TEMPLATE(throughput, extended::chaseMix, program, Alpha::half);
// Inputs built on midpoints, most of which take the integer route.
BENCHMARK_TEMPLATE(throughput, oracle::chaseMix, midpoints);
BENCHMARK_TEMPLATE(throughput, extended::chaseMix, midpoints);
BENCHMARK_TEMPLATE(chain, oracle::chaseMix);
BENCHMARK_TEMPLATE(chain, extended::chaseMix);
BENCHMARK_TEMPLATE(chain, plainDouble);

}  // namespace

BENCHMARK_MAIN();
