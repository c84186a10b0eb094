// Whole images: runChase with its chase arithmetic and drawing, on the virtual machine.
#include <benchmark/benchmark.h>

#include "chase/chase.h"
#include "chase/program_state.h"
#include "program_runner.h"
#include "services/clock_random.h"
#include "services/screen.h"

using namespace chase;
using namespace console;
using namespace services;

namespace {

void runImages(benchmark::State& st, int imagesPerIteration) {
    const std::uint64_t framesBefore = virtual_machine::frameChanges();
    double seed = 43200;
    for (auto _ : st) {
        for (int image = 0; image < imagesPerIteration; ++image) {
            seedRandom(seed);
            seed += 1;  // as the image loop does after a one-second pause
            runChase();
        }
    }
    const double images = double(st.iterations()) * imagesPerIteration;
    st.counters["images_per_s"] = benchmark::Counter(images, benchmark::Counter::kIsRate);
    // Each ring of lines reports a changed frame, and so does each clearing of the screen.
    st.counters["frame_changes_per_image"] =
        double(virtual_machine::frameChanges() - framesBefore) / images;
}

void BM_RunChase_Default(benchmark::State& st) {
    freshProgram();
    openScreen();
    startDefaults();
    runImages(st, 1);
}

// 100 points and 10,000 trace points, chase paths instead of rings, retracing on: images
// alternate between a new ring and its retrace, which draws four lines per point and step, so
// an iteration is one such pair.
void BM_RunChase_Largest(benchmark::State& st) {
    freshProgram();
    openScreen();
    startDefaults();
    state.ringPoints = 100;
    state.tracePoints = 10000;
    createRingArrays();
    state.retracePhase = 1;
    state.showRings = 0;
    state.showChasePaths = 1;
    state.retraceRing = 1;
    runImages(st, 2);
}

BENCHMARK(BM_RunChase_Default)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunChase_Largest)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
