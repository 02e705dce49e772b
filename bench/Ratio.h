#pragma once

// Reports a measured figure as a ratio to its baseline, both timed in this run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace bench {

// Median-free, simple and stable enough for ratios: the best of `rounds`
// timings of `iterations` calls each.
inline double bestSeconds(const std::function<void()> &work, int iterations, int rounds = 7)
{
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < iterations; ++i)
            work();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / iterations);
    }
    return best;
}

// Prints «name: measured / baseline = ratio (limit)» and records it on the
// benchmark state as a counter. A limit of 0 means the figure has none.
inline void reportRatio(benchmark::State &state, const char *name, double measured, double baseline,
                        double limit = 0)
{
    const double ratio = measured / baseline;
    state.counters["ratio"] = ratio;
    if (limit <= 0) {
        std::printf("%s: %.3g s / baseline %.3g s = %.2fx\n", name, measured, baseline, ratio);
        return;
    }
    state.counters["limit"] = limit;
    std::printf("%s: %.3g s / baseline %.3g s = %.2fx (at most %.2fx)%s\n", name, measured, baseline, ratio,
                limit, ratio <= limit ? "" : "  OVER THE LIMIT");
}

} // namespace bench
