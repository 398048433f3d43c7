// The benchmark program's entry: Google Benchmark's, and then the end of the QApplication that
// some benchmarks made, while the rest of the program still stands.

#include <benchmark/benchmark.h>

#include "bench_application.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  tftsim::endBenchApplication();
  return 0;
}
