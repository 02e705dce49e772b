#pragma once

// Figures reported as ratios to a floor timed in the same run. The sides take
// turns, round after round (A B A B …), so that a busy moment of a shared
// machine falls on each of them alike, and each side's figure is the median of
// its rounds: neither the first side to run nor the luckiest round decides.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// Seconds per call of `work`, over `iterations` calls in a row.
inline double secondsPerCall(const std::function<void()> &work, int iterations)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; ++i)
        work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count() / iterations;
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Each side's median seconds per call: `rounds` rounds, and in each round every
// side in turn runs `iterations` calls. Nothing before the first round: a side
// whose first call loads something has a round to spare for it among the rest.
inline std::vector<double> interleavedMedians(const std::vector<std::function<void()>> &sides, int iterations,
                                              int rounds)
{
    std::vector<std::vector<double>> times(sides.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t side = 0; side < sides.size(); ++side)
            times[side].push_back(secondsPerCall(sides[side], iterations));
    }
    std::vector<double> medians;
    medians.reserve(times.size());
    for (std::vector<double> &side : times)
        medians.push_back(median(std::move(side)));
    return medians;
}

// Prints «name: measured / floor = ratio (at most limit)» and records both on
// the benchmark's counters. A ratio over its limit is said so; it does not
// fail the run, for a shared machine has its moments.
inline void reportRatio(benchmark::State &state, const std::string &name, double measured, double floor,
                        double limit)
{
    const double ratio = measured / floor;
    state.counters["ratio"] = ratio;
    state.counters["limit"] = limit;
    std::printf("%s: %.3g s / floor %.3g s = %.2fx (at most %.2fx)%s\n", name.c_str(), measured, floor, ratio,
                limit, ratio <= limit ? "" : "  OVER THE LIMIT");
    std::fflush(stdout);
}

} // namespace bench
