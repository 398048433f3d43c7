// The picture transfers that run on every recompute and every save, through the virtual canvas.

#include <benchmark/benchmark.h>

#include <QImage>

#include "pictures/image_canvas.h"
#include "pictures/planes_transfer.h"
#include "pictures/result_file.h"

namespace tftsim {
namespace {

// A 200 x 100 picture whose red follows x, green follows y and blue mixes both, so no plane is
// constant; at x=10, y=3 blue is 70 + 39 = 109.
QImage benchPicture() {
  QImage image(200, 100, QImage::Format_RGB32);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      // Only blue needs the mask: x and y stay below 256, but 7 * 199 + 13 * 99 does not.
      image.setPixel(x, y, qRgb(x, y, (x * 7 + y * 13) & 0xFF));
    }
  }
  return image;
}

void BM_ReadPlanes(benchmark::State& state) {
  QImage image = benchPicture();
  const ImageCanvas canvas(image);
  ColourPlanes planes;
  for (auto _ : state) {
    readPlanes(canvas, planes);
    benchmark::DoNotOptimize(planes.levels.data());
  }
}
BENCHMARK(BM_ReadPlanes);

void BM_WritePlanes(benchmark::State& state) {
  QImage image = benchPicture();
  ColourPlanes planes;
  // The planes are read from the same picture once, outside the timing, so each iteration writes
  // back levels it already holds.
  readPlanes(ImageCanvas(image), planes);
  ImageCanvas canvas(image);
  for (auto _ : state) {
    writePlanes(planes, canvas);
    // This makes the writes into the canvas count as used, so they are not optimized away.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WritePlanes);

void BM_BuildResultFile(benchmark::State& state) {
  QImage image = benchPicture();
  const ImageCanvas canvas(image);
  for (auto _ : state) {
    const ResultFileBytes bytes = buildResultFile(canvas);
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_BuildResultFile);

}  // namespace
}  // namespace tftsim
