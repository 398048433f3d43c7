// Reading an 8K PNG: our reader of the common PNGs against Qt's reader, and the whole read of a
// source picture (the file, the decode and the planes) that `tftsim-render --size native` does.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QByteArray>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/engine.h"
#include "median.h"
#include "photograph_like.h"
#include "pictures/opaque_picture.h"
#include "pictures/picture_file.h"
#include "pictures/picture_reader.h"
#include "pictures/source_picture.h"

namespace tftsim {
namespace {

template <typename Work>
double secondsOf(const Work& work) {
  const auto begin = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// Each iteration decodes the same 7680 x 4320 PNG, as the fast writer writes it, with Qt's reader
// (and the conversion every picture takes) and with decodePicture, then reads it from its file
// as a source picture of its own size, on every hardware thread. Counters, medians over the
// iterations: `qt_s`, `ours_s` and `source_s` the three times, `qt_to_ours` their ratio.
void BM_ReadPng8kAgainstQt(benchmark::State& bench) {
  const std::vector<std::uint8_t> png =
      pictureFileBytes(photographLike({7680, 4320}), PictureFileType::Png);
  const QByteArray bytes(reinterpret_cast<const char*>(png.data()),
                         static_cast<qsizetype>(png.size()));
  std::error_code error;
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("tftsim-png-bench-" + std::to_string(getpid()));
  std::ofstream(file, std::ios::binary).write(bytes.constData(), bytes.size());
  modelEngine().setThreads(Engine::machineThreads());
  std::vector<double> qtTimes, ourTimes, sourceTimes, ratios;
  for (auto _ : bench) {
    const double qt = secondsOf([&] {
      benchmark::DoNotOptimize(opaquePicture(QImage::fromData(bytes, "PNG")).constBits());
    });
    const double ours =
        secondsOf([&] { benchmark::DoNotOptimize(decodePicture(bytes).image.constBits()); });
    sourceTimes.push_back(secondsOf([&] {
      const SourcePicture source =
          readSourcePicture(file.string(), PictureFit::TopLeft, ModelSize{std::nullopt});
      benchmark::DoNotOptimize(source.planes.levels().data());
    }));
    qtTimes.push_back(qt);
    ourTimes.push_back(ours);
    ratios.push_back(qt / ours);
  }
  std::filesystem::remove(file, error);
  bench.counters["qt_s"] = median(qtTimes);
  bench.counters["ours_s"] = median(ourTimes);
  bench.counters["source_s"] = median(sourceTimes);
  bench.counters["qt_to_ours"] = median(ratios);
}
BENCHMARK(BM_ReadPng8kAgainstQt)->Iterations(5)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tftsim
