#pragma once

// The main() of a benchmark program, and the registration of benchmarks made
// at run time.

#include <benchmark/benchmark.h>

#include <string>
#include <utility>

namespace bench {

// Registers a benchmark named `name`. Google Benchmark takes the name as a
// const char * up to 1.8 and as a std::string from 1.9 on; a pointer converts
// to either.
template <class Work>
auto *registerBenchmark(const std::string &name, Work &&work)
{
    const char *text = name.c_str();
    return benchmark::RegisterBenchmark(text, std::forward<Work>(work));
}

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
