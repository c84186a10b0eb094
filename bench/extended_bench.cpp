// The chase step in portable code against the x87's long double expression it stands in for,
// both in one loop, iteration by iteration (bench/paired.h): over an array of independent steps
// (throughput, a plain scalar loop on both sides), over the program's rings as chaseStep mixes
// them (the x87 a plain loop, ours chaseMixes a ring, whose loop the compiler may run two or
// four mixes at a time: a build with -fno-tree-vectorize has it scalar) and as a chain where
// each step needs the last one's result (latency); and the step counter's advance and test
// against the x87's. The quick route of before runs beside them as an anchor, mix by mix.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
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

// The quick route of chaseMix before alpha was worked out once a ring and a ring's mixes taken
// as a run, as an anchor.
inline float mixOfBefore(float alpha, float own, float next) {
    using extended::detail::bitsOf;
    const double a = alpha;
    const double t1 = a * own, t3 = (1 - a) * next;
    const double s = t1 + t3;
    std::uint64_t sBits;
    std::memcpy(&sBits, &s, sizeof s);
    const std::uint32_t alphaBits = bitsOf(alpha), ownBits = bitsOf(own);
    if (alphaBits - 0x31000000u <= 0x3F800000u - 0x31000000u &&
        ((ownBits - 0x0F800000u) | ownBits | bitsOf(next)) < 0x80000000u) [[likely]] {
        if (std::uint32_t(sBits & 0x1FFFFFFF) - (0x10000000u - 2) > 4) [[likely]]
            return static_cast<float>(s);
        return extended::detail::chaseMixNearMidpoint(alpha, own, next, t1, t3);
    }
    return extended::detail::chaseMixSlow(alpha, own, next, t1, t3);
}

// The loops are kept apart from the benchmark's code, so that each side is compiled as the
// plain loop it is, the mix inlined.
template <Mix mix>
[[gnu::noinline]] void mixAll(const chase_inputs::Input* in, float* out) {
    for (int i = 0; i < steps; ++i)
        out[i] = mix(in[i].alpha, in[i].own, in[i].next);
}

template <Mix mix>
[[gnu::noinline]] float chainAll(const std::vector<chase_inputs::Input>& in, float point) {
    for (int i = 0; i < steps; ++i)
        point = mix(in[i].alpha, point, in[i].next);
    return point;
}

// The program's rings as chaseStep has them: each ring's steps one alpha, own and next in
// arrays of their own, and the mixes of a ring from first to end.
struct Rings {
    struct Run {
        int first, end;
    };
    std::vector<Run> runs;
    std::vector<float> own, next;
};

Rings ringsOf(const std::vector<chase_inputs::Input>& in) {
    Rings rings;
    for (int i = 0; i < steps; ++i) {
        if (i == 0 || in[i].alpha != in[i - 1].alpha) rings.runs.push_back({i, i});
        rings.runs.back().end = i + 1;
        rings.own.push_back(in[i].own);
        rings.next.push_back(in[i].next);
    }
    return rings;
}

// Each ring's alpha taken once on each side: the x87's 1 - alpha, too.
template <Mix mix>
[[gnu::noinline]] void mixRings(const std::vector<chase_inputs::Input>& in, const Rings& rings,
                                float* out) {
    const float* own = rings.own.data();
    const float* next = rings.next.data();
    for (const Rings::Run& run : rings.runs) {
        const float alpha = in[run.first].alpha;
        for (int i = run.first; i < run.end; ++i)
            out[i] = mix(alpha, own[i], next[i]);
    }
}

[[gnu::noinline]] void mixRingsAsRuns(const std::vector<chase_inputs::Input>& in,
                                      const Rings& rings, float* out) {
    for (const Rings::Run& run : rings.runs)
        extended::chaseMixes(extended::mixWeights(in[run.first].alpha), &rings.own[run.first],
                             &rings.next[run.first], out + run.first, run.end - run.first);
}

void report(benchmark::State& st, const paired::Result& r) {
    paired::reportClock(st, r);
    for (const std::string side : {"x87", "before", "extended"}) {
        st.counters[side + "_ns_per_step"] = r.seconds(side) / steps * 1e9;
        st.counters[side + "_cycles_per_step"] = r.cycles(side) / steps;
    }
    paired::reportRatio(st, r, "extended", "x87", "extended_over_x87");
    paired::reportRatio(st, r, "before", "x87", "before_over_x87");
}

// Each step with its own alpha.
template <chase_inputs::Distribution d, Alpha alpha = Alpha::asDrawn>
void throughput(benchmark::State& st) {
    const auto in = inputs(d, alpha);
    std::vector<float> ours(steps), before(steps), theirs(steps);
    const paired::Result r = paired::run(
        st, paired::eachTimes(
                {{"x87", [&] { mixAll<oracle::chaseMix>(in.data(), theirs.data()); }},
                 {"before", [&] { mixAll<mixOfBefore>(in.data(), before.data()); }},
                 {"extended", [&] { mixAll<extended::chaseMix>(in.data(), ours.data()); }}},
                timesARun));
    if (ours != theirs || before != theirs)
        st.SkipWithError("the portable mix differs from the x87's");
    report(st, r);
}

// The program's rings as chaseStep mixes them.
template <Alpha alpha>
void ringsThroughput(benchmark::State& st) {
    const auto in = inputs(chase_inputs::Distribution::programRings, alpha);
    const Rings rings = ringsOf(in);
    std::vector<float> ours(steps), before(steps), theirs(steps);
    const paired::Result r = paired::run(
        st,
        paired::eachTimes({{"x87", [&] { mixRings<oracle::chaseMix>(in, rings, theirs.data()); }},
                           {"before", [&] { mixRings<mixOfBefore>(in, rings, before.data()); }},
                           {"extended", [&] { mixRingsAsRuns(in, rings, ours.data()); }}},
                          timesARun));
    if (ours != theirs || before != theirs)
        st.SkipWithError("the portable mix differs from the x87's");
    report(st, r);
}

// One point chasing a moving target: each step starts from the one before.
void chain(benchmark::State& st) {
    const auto in = inputs(chase_inputs::Distribution::programRings, Alpha::asDrawn);
    float ours = 0, before = 0, theirs = 0;
    const paired::Result r = paired::run(
        st, paired::eachTimes(
                {{"x87", [&] { theirs = chainAll<oracle::chaseMix>(in, in[0].own); }},
                 {"before", [&] { before = chainAll<mixOfBefore>(in, in[0].own); }},
                 {"extended", [&] { ours = chainAll<extended::chaseMix>(in, in[0].own); }}},
                timesARun));
    if (ours != theirs || before != theirs)
        st.SkipWithError("the portable chain ends elsewhere than the x87's");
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

BENCHMARK_TEMPLATE(ringsThroughput, Alpha::asDrawn)->Name("BM_Throughput_ProgramRings");
BENCHMARK_TEMPLATE(ringsThroughput, Alpha::half)->Name("BM_Throughput_AlphaHalf");
// The same steps, each alpha taken with its step.
BENCHMARK_TEMPLATE(throughput, program)->Name("BM_Throughput_ProgramSteps");
BENCHMARK_TEMPLATE(throughput, uniform)->Name("BM_Throughput_UniformReals");
// Inputs built on midpoints, where the double evaluation is too close to call.
BENCHMARK_TEMPLATE(throughput, midpoints)->Name("BM_Throughput_NearMidpoints");
BENCHMARK(chain)->Name("BM_Latency_Chain");
BENCHMARK(stepCounter)->Name("BM_StepCounter");

}  // namespace

BENCHMARK_MAIN();
