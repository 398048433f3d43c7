// The contact sheet of all 1,000 combinations of one picture (10 speeds x 10 Gray-Gray x 10
// Black-Gray positions): every tile simulated and drawn, against 1,000 runs of BM_CoreRecompute
// in the same run. Its PNG encoding, which the program adds, is measured on its own and against
// drawing the sheet, with Qt's writer at zlib's fastest level, which sheets had before, beside it.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>
#include <chrono>
#include <numeric>
#include <random>
#include <vector>

#include "bench_application.h"
#include "core/engine.h"
#include "core/model_setting.h"
#include "figures/contact_sheet.h"
#include "figures/sheet_grid.h"
#include "median.h"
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

// The same sheet on one thread and on every hardware thread, interleaved, on the clock: the
// counter speedup is the median of the one-thread time over the every-thread time, cores the
// hardware threads.
void BM_SheetOnEveryCore(benchmark::State& bench) {
  const ColourPlanes source = randomPicture();
  const ContactSheet sheet = allCombinations();
  Engine& engine = modelEngine();
  const int all = Engine::machineThreads();
  auto seconds = [&](int threads) {
    engine.setThreads(threads);
    const auto begin = std::chrono::steady_clock::now();
    const QImage drawn = sheet.draw(source);
    benchmark::DoNotOptimize(drawn.constBits());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  };
  std::vector<double> speedups;
  for (auto _ : bench) {
    const double one = seconds(1);
    speedups.push_back(one / seconds(all));
  }
  engine.setThreads(all);
  std::sort(speedups.begin(), speedups.end());
  bench.counters["speedup"] = speedups[speedups.size() / 2];
  bench.counters["cores"] = all;
}
BENCHMARK(BM_SheetOnEveryCore)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SheetPngEncoding(benchmark::State& bench) {
  const QImage sheet = allCombinations().draw(randomPicture());
  for (auto _ : bench) {
    const std::vector<std::uint8_t> png = encodePng(sheet, PngCompression::Fast);
    benchmark::DoNotOptimize(png.data());
  }
  bench.counters["bytes_per_pixel"] =
      static_cast<double>(encodePng(sheet, PngCompression::Fast).size()) /
      (static_cast<double>(sheet.width()) * sheet.height());
}
BENCHMARK(BM_SheetPngEncoding)->Unit(benchmark::kMillisecond);

std::size_t qtFastestPngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  writer.setQuality(85);  // zlib level 1
  writer.write(image);
  return static_cast<std::size_t>(bytes.size());
}

// Drawing the sheet, its PNG encoding and Qt's at its fastest level, in turns within each
// iteration, so that this shared machine's slow spells slow all three alike. png_to_sheet and
// qt_png_to_sheet are the medians of the encodings' times over the drawing's of the same
// iteration; size_to_qt is the new encoding's file size over Qt's.
void BM_SheetPngAgainstSheet(benchmark::State& bench) {
  using Clock = std::chrono::steady_clock;
  const ColourPlanes source = randomPicture();
  allCombinations();
  QImage sheet;
  std::size_t pngBytes = 0;
  std::size_t qtBytes = 0;
  auto seconds = [](auto work) {
    const auto begin = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - begin).count();
  };
  auto draw = [&] {
    sheet = allCombinations().draw(source);
    benchmark::DoNotOptimize(sheet.constBits());
  };
  auto encode = [&] { pngBytes = encodePng(sheet, PngCompression::Fast).size(); };
  auto encodeWithQt = [&] { qtBytes = qtFastestPngBytes(sheet); };
  std::vector<double> png;
  std::vector<double> qt;
  bool encodeFirst = false;
  for (auto _ : bench) {
    const double drawing = seconds(draw);
    if (encodeFirst) {
      png.push_back(seconds(encode) / drawing);
      qt.push_back(seconds(encodeWithQt) / drawing);
    } else {
      qt.push_back(seconds(encodeWithQt) / drawing);
      png.push_back(seconds(encode) / drawing);
    }
    encodeFirst = !encodeFirst;
  }
  bench.counters["png_to_sheet"] = median(png);
  bench.counters["qt_png_to_sheet"] = median(qt);
  bench.counters["size_to_qt"] = static_cast<double>(pngBytes) / static_cast<double>(qtBytes);
}
BENCHMARK(BM_SheetPngAgainstSheet)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace
}  // namespace tftsim
