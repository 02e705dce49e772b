#pragma once

// The main() of a benchmark program.

#include <benchmark/benchmark.h>

namespace bench {

// Runs the registered benchmarks inside the Qt application object their
// figures need: QCoreApplication, QGuiApplication or QApplication.
template <class Application>
int runBenchmarks(int argc, char **argv)
{
    Application application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
