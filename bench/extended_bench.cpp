// The chase step in portable code against the x87's long double expression it stands in for,
// both in one loop, iteration by iteration (bench/paired.h): over an array of independent steps
// (throughput, a plain scalar loop on both sides) and as a chain where each step needs the last
// one's result (latency); and the step counter's advance and test against the x87's.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../tests/extended/chase_inputs.h"
#include "../tests/extended/oracle.h"
#include "paired.h"
#include "services/extended.h"

namespace {

using Mix = float (*)(float, float, float);

constexpr int steps = 4096;
constexpr int timesARun = 8;  // 4096 steps take microseconds: eight runs of them are timed as one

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

// The loops are kept apart from the benchmark's code, so that each side is compiled as the
// plain loop it is, the mix inlined.
template <Mix mix>
[[gnu::noinline]] void mixAll(const std::vector<chase_inputs::Input>& in, float* out) {
    for (int i = 0; i < steps; ++i)
        out[i] = mix(in[i].alpha, in[i].own, in[i].next);
}

template <Mix mix>
[[gnu::noinline]] float chainAll(const std::vector<chase_inputs::Input>& in, float point) {
    for (int i = 0; i < steps; ++i)
        point = mix(in[i].alpha, point, in[i].next);
    return point;
}

void report(benchmark::State& st, const paired::Result& r) {
    paired::reportClock(st, r);
    for (const std::string side : {"x87", "extended"}) {
        st.counters[side + "_ns_per_step"] = r.seconds(side) / steps * 1e9;
        st.counters[side + "_cycles_per_step"] = r.cycles(side) / steps;
    }
    paired::reportRatio(st, r, "extended", "x87", "extended_over_x87");
}

template <chase_inputs::Distribution d, Alpha alpha = Alpha::asDrawn>
void throughput(benchmark::State& st) {
    const auto in = inputs(d, alpha);
    std::vector<float> ours(steps), theirs(steps);
    const paired::Result r = paired::run(
        st, paired::eachTimes({{"x87", [&] { mixAll<oracle::chaseMix>(in, theirs.data()); }},
                               {"extended", [&] { mixAll<extended::chaseMix>(in, ours.data()); }}},
                              timesARun));
    if (ours != theirs) st.SkipWithError("the portable mix differs from the x87's");
    report(st, r);
}

// One point chasing a moving target: each step starts from the one before.
void chain(benchmark::State& st) {
    const auto in = inputs(chase_inputs::Distribution::programRings, Alpha::asDrawn);
    float ours = 0, theirs = 0;
    const paired::Result r = paired::run(
        st, paired::eachTimes(
                {{"x87", [&] { theirs = chainAll<oracle::chaseMix>(in, in[0].own); }},
                 {"extended", [&] { ours = chainAll<extended::chaseMix>(in, in[0].own); }}},
                timesARun));
    if (ours != theirs) st.SkipWithError("the portable chain ends elsewhere than the x87's");
    report(st, r);
}

// The step counter of an image with 3 points and 10,000 trace points: its advance and its test
// against the trace points, 3,332 steps.
template <typename Advance, typename Below>
[[gnu::noinline]] int countSteps(float points, float trace, Advance advance, Below below) {
    int counted = 0;
    for (float counter = 1; below(counter, points, trace); counter = advance(counter, points))
        ++counted;
    return counted;
}

void stepCounter(benchmark::State& st) {
    int ours = 0, theirs = 0;
    const paired::Result r = paired::run(
        st,
        {{"x87", [&] { theirs = countSteps(3, 10000, oracle::sumOfSingles, oracle::sumIsBelow); }},
         {"extended",
          [&] { ours = countSteps(3, 10000, extended::sumOfSingles, extended::sumIsBelow); }}});
    if (ours != theirs || ours != 3332) st.SkipWithError("the step counters count differently");
    paired::reportClock(st, r);
    for (const std::string side : {"x87", "extended"})
        st.counters[side + "_cycles_per_step"] = r.cycles(side) / ours;
    paired::reportRatio(st, r, "extended", "x87", "extended_over_x87");
}

constexpr auto program = chase_inputs::Distribution::programRings;
constexpr auto midpoints = chase_inputs::Distribution::nearMidpoints;
constexpr auto uniform = chase_inputs::Distribution::uniformReals;

BENCHMARK_TEMPLATE(throughput, program)->Name("BM_Throughput_ProgramRings");
BENCHMARK_TEMPLATE(throughput, program, Alpha::half)->Name("BM_Throughput_AlphaHalf");
BENCHMARK_TEMPLATE(throughput, uniform)->Name("BM_Throughput_UniformReals");
// Inputs built on midpoints, where the double evaluation is too close to call.
BENCHMARK_TEMPLATE(throughput, midpoints)->Name("BM_Throughput_NearMidpoints");
BENCHMARK(chain)->Name("BM_Latency_Chain");
BENCHMARK(stepCounter)->Name("BM_StepCounter");

}  // namespace

BENCHMARK_MAIN();
