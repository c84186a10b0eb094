// The processor's clock at this moment, as the benchmarks read it: bench/paired.h's chain of
// dependent additions, timed 31 times, the median printed in GHz. measure.mjs prints it beside
// the browser's absolute figures of the same run.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "paired.h"

int main() {
    constexpr std::uint64_t adds = 1 << 20;  // about 0.3 ms at 3 GHz
    std::vector<double> ghz;
    for (int run = 0; run < 31; ++run) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(paired::dependentAdds(adds));
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        ghz.push_back(double(adds) / seconds.count() * 1e-9);
    }
    std::nth_element(ghz.begin(), ghz.begin() + ghz.size() / 2, ghz.end());
    std::printf("%.3f\n", ghz[ghz.size() / 2]);
}
