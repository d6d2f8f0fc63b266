// The main of the benchmarks that run on real widgets: a QApplication on the offscreen platform
// unless QT_QPA_PLATFORM names another, then Google Benchmark's own command line and run.

#include <cstdlib>

#include <benchmark/benchmark.h>

#include <QApplication>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
