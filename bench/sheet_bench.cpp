// The contact sheet of all 1,000 combinations of one picture (10 speeds x 10 Gray-Gray x 10
// Black-Gray positions): every tile simulated and drawn, against 1,000 runs of BM_CoreRecompute
// in the same run. Its PNG encoding, which the program adds, is measured on its own.

#include <benchmark/benchmark.h>

#include <numeric>
#include <random>
#include <vector>

#include "bench_application.h"
#include "core/model_setting.h"
#include "figures/contact_sheet.h"
#include "figures/sheet_grid.h"
#include "pictures/png_encoding.h"

namespace tftsim {
namespace {

std::vector<int> range(IntegerRange slider) {
  std::vector<int> values(static_cast<std::size_t>(slider.max - slider.min + 1));
  std::iota(values.begin(), values.end(), slider.min);
  return values;
}

ContactSheet allCombinations() {
  benchApplication();  // the labels' fonts
  return ContactSheet(SheetGrid({speedAxis(range(kSpeedRange)), grayGrayAxis(range(kGrayGrayRange)),
                                 blackGrayAxis(range(kBlackGrayRange))}),
                      1, {"picture.bmp", "Source"});
}

// The same kind of picture as the core benchmarks: the work does not depend on the levels.
ColourPlanes randomPicture() {
  ColourPlanes planes;
  std::mt19937 random(2024);
  for (auto& level : planes.levels) level = static_cast<Level>(random());
  return planes;
}

void BM_SheetAllCombinations(benchmark::State& bench) {
  const ColourPlanes source = randomPicture();
  // Qt finds and loads the fonts once a process, at the first text measured: not the sheet's work.
  allCombinations();
  for (auto _ : bench) {
    const QImage sheet = allCombinations().draw(source);
    benchmark::DoNotOptimize(sheet.constBits());
  }
  bench.counters["tiles"] = 1000;
}
// Several sheets, so that the first one's fresh memory (see contact_sheet.cpp) is not all it shows.
BENCHMARK(BM_SheetAllCombinations)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SheetPngEncoding(benchmark::State& bench) {
  const QImage sheet = allCombinations().draw(randomPicture());
  for (auto _ : bench) {
    const std::vector<std::uint8_t> png = encodePng(sheet, PngCompression::Fast);
    benchmark::DoNotOptimize(png.data());
  }
}
BENCHMARK(BM_SheetPngEncoding)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tftsim
