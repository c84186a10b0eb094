// Whole images: runChase with its chase arithmetic and drawing, on the virtual machine, with the
// clock beside them (bench/paired.h); and the share of an image that its step counter takes.
#include <benchmark/benchmark.h>

#include "paired.h"
#include "recorded_lines.h"

namespace {

// Images one after the other, each seeded a second after the one before, as the image loop.
paired::Side images(int perRun, double& seed) {
    return {"image", [perRun, &seed] {
                for (int image = 0; image < perRun; ++image) {
                    services::seedRandom(seed);
                    seed += 1;
                    chase::runChase();
                }
            }};
}

// runs: how often the side ran, the untimed runs included.
void report(benchmark::State& st, const paired::Result& r, int perRun, std::uint64_t framesBefore,
            std::uint64_t runs) {
    paired::reportClock(st, r);
    st.counters["image_us"] = r.seconds("image") / perRun * 1e6;
    st.counters["image_kcycles"] = r.cycles("image") / perRun / 1000;
    // Each ring of lines reports a changed frame, and so does each clearing of the screen.
    st.counters["frame_changes_per_image"] =
        double(virtual_machine::frameChanges() - framesBefore) / double(runs * perRun);
}

void BM_RunChase_Default(benchmark::State& st) {
    recorded::freshChase();
    double seed = recorded::firstSeed;
    const std::uint64_t framesBefore = virtual_machine::frameChanges();
    // Four images a timed run: one takes tens of microseconds.
    paired::Side side = images(1, seed);
    side.times = 4;
    const paired::Result r = paired::run(st, {side});
    report(st, r, 1, framesBefore, 5 * st.iterations());
}

// 100 points and 10,000 trace points, chase paths instead of rings, retracing on: images
// alternate between a new ring and its retrace, which draws four lines per point and step, so
// a run is one such pair.
void BM_RunChase_Largest(benchmark::State& st) {
    recorded::freshChase(100, 10000);
    auto& s = chase::state;
    s.retracePhase = 1;
    s.showRings = 0;
    s.showChasePaths = 1;
    s.retraceRing = 1;
    double seed = recorded::firstSeed;
    const std::uint64_t framesBefore = virtual_machine::frameChanges();
    const paired::Result r = paired::run(st, {images(2, seed)});
    report(st, r, 2, framesBefore, 2 * st.iterations());
}

// The same step counter as runChase's, alone: its test and its advance, 3,332 times.
[[gnu::noinline]] int countSteps(float points, float trace) {
    int counted = 0;
    for (float counter = 1; extended::sumIsBelow(counter, points, trace);
         counter = extended::sumOfSingles(counter, points))
        ++counted;
    return counted;
}

// Three points and 10,000 trace points: 3,332 steps of rings that shrink to a dot, where the
// step counter is a visible part of the image.
void BM_RunChase_ThreePoints(benchmark::State& st) {
    recorded::freshChase(3, 10000);
    double seed = recorded::firstSeed;
    const std::uint64_t framesBefore = virtual_machine::frameChanges();
    int steps = 0;
    const paired::Result r = paired::run(
        st, {images(1, seed), {"step_counter", [&steps] { steps = countSteps(3, 10000); }}});
    if (steps != 3332) st.SkipWithError("the step counter counted other steps");
    report(st, r, 1, framesBefore, 2 * st.iterations());
    st.counters["step_counter_us"] = r.seconds("step_counter") * 1e6;
    paired::reportRatio(st, r, "step_counter", "image", "step_counter_share");
}

BENCHMARK(BM_RunChase_Default)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunChase_Largest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunChase_ThreePoints)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
