// Timing sides against each other in one loop: every iteration runs each side, in an order that
// turns round from one iteration to the next, and a chain of dependent additions beside them
// whose rate is the processor's clock at that moment. A side runs once untimed and then its
// timed run, on the caches it leaves itself, as when it runs image after image, not on what the
// side before it left. A ratio is the median of the
// iterations' own ratios, with the 10th and 90th percentiles as its spread, so that the clock's
// moves during a run, which change both sides alike, leave it alone; an absolute time comes
// with the clock it was measured at and in cycles of that clock.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace paired {

// Dependent additions of a register to a register: one a cycle on the processors these run on
// (an addition of a constant may be folded by some). The empty asm statements keep the
// compiler from merging them.
inline std::uint64_t dependentAdds(std::uint64_t count) {
    std::uint64_t sum = 0, one = 1;
    asm volatile("" : "+r"(one));
    for (std::uint64_t i = 0; i < count; i += 8) {
        for (int k = 0; k < 8; ++k) {
            sum += one;
            asm volatile("" : "+r"(sum));
        }
    }
    return sum;
}

// A side's work, done `times` times in a row for one timed run (its time is divided by them).
struct Side {
    std::string name;
    std::function<void()> work;
    int times = 1;
};

// The sides, each done `times` times a timed run.
inline std::vector<Side> eachTimes(std::vector<Side> sides, int times) {
    for (Side& side : sides)
        side.times = times;
    return sides;
}

class Result {
  public:
    Result(std::vector<std::string> names, std::vector<std::vector<double>> seconds,
           std::vector<double> ghz)
        : names_(std::move(names)), seconds_(std::move(seconds)), ghz_(std::move(ghz)) {}

    // The median of the iterations' times of side i, in seconds.
    double seconds(const std::string& side) const { return percentile(seconds_[index(side)], 50); }
    // The clock in GHz: the percentile p of the iterations' readings.
    double ghz(double p = 50) const { return percentile(ghz_, p); }
    double cycles(const std::string& side) const { return seconds(side) * ghz() * 1e9; }
    // The iterations' ratios of one side's time to another's: the percentile p of them.
    double ratio(const std::string& over, const std::string& under, double p = 50) const {
        std::vector<double> ratios;
        const auto& a = seconds_[index(over)];
        const auto& b = seconds_[index(under)];
        for (std::size_t i = 0; i < a.size(); ++i)
            ratios.push_back(a[i] / b[i]);
        return percentile(std::move(ratios), p);
    }
    // A figure in seconds made from each iteration's times of the sides, in cycles of that
    // iteration's clock: the percentile p of them.
    double cyclesOf(const std::function<double(const std::vector<double>& secondsOfSides)>& figure,
                    double p = 50) const {
        std::vector<double> values;
        for (std::size_t i = 0; i < ghz_.size(); ++i) {
            std::vector<double> sides;
            for (const auto& side : seconds_)
                sides.push_back(side[i]);
            values.push_back(figure(sides) * ghz_[i] * 1e9);
        }
        return percentile(std::move(values), p);
    }
    std::size_t index(const std::string& side) const {
        return std::size_t(std::find(names_.begin(), names_.end(), side) - names_.begin());
    }

    static double percentile(std::vector<double> values, double p) {
        if (values.empty()) return 0;
        std::sort(values.begin(), values.end());
        const auto at = std::size_t(p / 100 * double(values.size() - 1) + 0.5);
        return values[std::min(at, values.size() - 1)];
    }

  private:
    std::vector<std::string> names_;
    std::vector<std::vector<double>> seconds_;  // by side, by iteration
    std::vector<double> ghz_;                   // by iteration
};

// Runs the sides and the clock's chain once an iteration; clockAdds long enough to be timed
// well (16384: about 5 us at 3 GHz).
inline Result run(benchmark::State& st, const std::vector<Side>& sides,
                  std::uint64_t clockAdds = 16384) {
    using Clock = std::chrono::steady_clock;
    std::vector<std::vector<double>> seconds(sides.size());
    std::vector<double> ghz;
    std::vector<std::size_t> order(sides.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const auto timed = [](const Side& side) {
        const auto start = Clock::now();
        for (int time = 0; time < side.times; ++time)
            side.work();
        return std::chrono::duration<double>(Clock::now() - start).count() / side.times;
    };
    for (auto _ : st) {
        const double clockSeconds =
            timed({"clock", [clockAdds] { benchmark::DoNotOptimize(dependentAdds(clockAdds)); }});
        ghz.push_back(double(clockAdds) / clockSeconds * 1e-9);
        for (const std::size_t side : order) {
            sides[side].work();
            seconds[side].push_back(timed(sides[side]));
        }
        std::rotate(order.begin(), order.begin() + 1, order.end());
    }
    std::vector<std::string> names;
    for (const Side& side : sides)
        names.push_back(side.name);
    return Result(std::move(names), std::move(seconds), std::move(ghz));
}

// The clock as a counter, with its spread over the run.
inline void reportClock(benchmark::State& st, const Result& r) {
    st.counters["GHz"] = r.ghz();
    st.counters["GHz_p10"] = r.ghz(10);
    st.counters["GHz_p90"] = r.ghz(90);
}

// over / under as three counters: the median and the 10th and 90th percentiles.
inline void reportRatio(benchmark::State& st, const Result& r, const std::string& over,
                        const std::string& under, const std::string& name) {
    st.counters[name] = r.ratio(over, under);
    st.counters[name + "_p10"] = r.ratio(over, under, 10);
    st.counters[name + "_p90"] = r.ratio(over, under, 90);
}

// A side's median time in microseconds, and in cycles of the clock per unit of work.
inline void reportTime(benchmark::State& st, const Result& r, const std::string& side,
                       double units = 1, const std::string& unit = "") {
    st.counters[side + "_us"] = r.seconds(side) * 1e6;
    if (!unit.empty()) st.counters[side + "_cycles_per_" + unit] = r.cycles(side) / units;
}

}  // namespace paired
