#include "planes_transfer.h"

#include <QImage>
#include <algorithm>
#include <array>
#include <string>

#include "core/error.h"
#include "core/shared_chunks.h"
#include "image_canvas.h"

namespace tftsim {
namespace {

constexpr int kColumns = ColourPlanes::kColumns;
constexpr int kRows = ColourPlanes::kRows;

// The canvases over images are read and written straight from the image's memory: the same
// pixels as the single-pixel path, without two calls per pixel on every recompute.
const QImage* rgb32ImageOf(const PictureCanvas& canvas) {
  const QImage* image = nullptr;
  if (const auto* over = dynamic_cast<const ImageCanvas*>(&canvas)) {
    image = &over->image();
  } else if (const auto* view = dynamic_cast<const ConstImageCanvas*>(&canvas)) {
    image = &view->image();
  }
  return image != nullptr && image->format() == QImage::Format_RGB32 ? image : nullptr;
}

template <typename Planes>
void storeRgb32(const Planes& planes, int columns, int rows, QImage& image, QPoint at, int zoom) {
  // The part of the image the zoomed planes cover, in plane pixels.
  const int firstX = std::max(0, -at.x() / zoom);
  const int firstY = std::max(0, -at.y() / zoom);
  const int endX = std::min(columns, (image.width() - at.x() + zoom - 1) / zoom);
  const int endY = std::min(rows, (image.height() - at.y() + zoom - 1) / zoom);
  if (firstX >= endX || firstY >= endY) {
    return;
  }
  uchar* bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  const int right = image.width();
  const int bottom = image.height();
  // Column after column, as the planes lie, so that the reads run in order.
  for (int x = firstX; x < endX; ++x) {
    const Level* red = planes.column(0, x);
    const Level* green = planes.column(1, x);
    const Level* blue = planes.column(2, x);
    const int left = at.x() + x * zoom;
    const int width = std::min(zoom, right - left);
    for (int y = firstY; y < endY; ++y) {
      const QRgb pixel = qRgb(red[y], green[y], blue[y]);
      const int top = at.y() + y * zoom;
      const int height = std::min(zoom, bottom - top);
      for (int row = std::max(0, -top); row < height; ++row) {
        auto* line = reinterpret_cast<QRgb*>(bits + (top + row) * stride);
        std::fill(line + std::max(0, left), line + left + width, pixel);
      }
    }
  }
}

// Rows of the image at a time: the image lies row after row, the planes column after column, so a
// band of rows keeps the rows being read in the cache while each column's levels are written in
// order, however large the picture.
constexpr int kBandRows = 64;

// The top-left columns x rows pixels of a Format_RGB32 image into planes of that size, 255 in all
// three planes where the image does not reach; of those, columns [firstColumn, endColumn).
template <typename Planes>
void readRgb32(const QImage& rgb32, Planes& planes, int columns, int rows, int firstColumn,
               int endColumn) {
  const int width = std::min(rgb32.width(), columns);
  const int height = std::min(rgb32.height(), rows);
  for (int band = 0; band < rows; band += kBandRows) {
    const int bandEnd = std::min(band + kBandRows, rows);
    const int reachedEnd = std::clamp(height, band, bandEnd);
    std::array<const QRgb*, kBandRows> lines{};
    for (int y = band; y < reachedEnd; ++y) {
      lines[static_cast<std::size_t>(y - band)] =
          reinterpret_cast<const QRgb*>(rgb32.constScanLine(y));
    }
    for (int x = firstColumn; x < endColumn; ++x) {
      Level* red = planes.column(0, x);
      Level* green = planes.column(1, x);
      Level* blue = planes.column(2, x);
      const int reached = x < width ? reachedEnd : band;
      for (int y = band; y < reached; ++y) {
        const QRgb pixel = lines[static_cast<std::size_t>(y - band)][x];
        red[y] = static_cast<Level>(qRed(pixel));
        green[y] = static_cast<Level>(qGreen(pixel));
        blue[y] = static_cast<Level>(qBlue(pixel));
      }
      std::fill(red + reached, red + bandEnd, Level{255});
      std::fill(green + reached, green + bandEnd, Level{255});
      std::fill(blue + reached, blue + bandEnd, Level{255});
    }
  }
}

// A large picture's columns in chunks that the threads share, each writing columns of its own
// (of the planes, or pixels of the image's rows); under kSharedPixels the calling thread alone.
constexpr int kChunkColumns = 64;
constexpr std::int64_t kSharedPixels = 1 << 18;

template <typename Columns>
void inColumnChunks(PlaneSize size, int threads, const Columns& columns) {
  if (size.pixels() < kSharedPixels) threads = 1;
  runChunks((size.width + kChunkColumns - 1) / kChunkColumns,
            [&](int chunk) {
              const int first = chunk * kChunkColumns;
              columns(first, std::min(size.width, first + kChunkColumns));
            },
            threads);
}

}  // namespace

void readPlanes(const QImage& rgb32, PicturePlanes& planes, int threads) {
  inColumnChunks(planes.size(), threads, [&](int first, int end) {
    readRgb32(rgb32, planes, planes.width(), planes.height(), first, end);
  });
}

void readPlanes(const PictureCanvas& canvas, ColourPlanes& planes) {
  if (const QImage* image = rgb32ImageOf(canvas)) {
    readRgb32(*image, planes, kColumns, kRows, 0, kColumns);
    return;
  }
  for (int x = 0; x < kColumns; ++x) {
    Level* red = planes.column(0, x);
    Level* green = planes.column(1, x);
    Level* blue = planes.column(2, x);
    for (int y = 0; y < kRows; ++y) {
      const Rgb rgb = splitColourValue(canvas.pixel(x, y));
      red[y] = rgb.red;
      green[y] = rgb.green;
      blue[y] = rgb.blue;
    }
  }
}

void writePlanes(const ColourPlanes& planes, PictureCanvas& canvas) {
  if (dynamic_cast<const ConstImageCanvas*>(&canvas) != nullptr) {
    return;  // it ignores writes
  }
  if (const auto* over = dynamic_cast<const ImageCanvas*>(&canvas);
      over != nullptr && rgb32ImageOf(canvas) != nullptr) {
    storePlanesRgb32(planes, over->image());
    return;
  }
  for (int x = 0; x < kColumns; ++x) {
    const Level* red = planes.column(0, x);
    const Level* green = planes.column(1, x);
    const Level* blue = planes.column(2, x);
    for (int y = 0; y < kRows; ++y) {
      canvas.setPixel(x, y, colourValue(red[y], green[y], blue[y]));
    }
  }
}

void storePlanesRgb32(const ColourPlanes& planes, QImage& image, QPoint at, int zoom) {
  storeRgb32(planes, kColumns, kRows, image, at, zoom);
}

QImage imageOfPlanes(const ColourPlanes& planes) {
  QImage image(kColumns, kRows, QImage::Format_RGB32);
  storePlanesRgb32(planes, image);
  return image;
}

void storePlanesRgb32(const PicturePlanes& planes, QImage& image, QPoint at, int zoom,
                      int threads) {
  if (zoom == 1 && at.isNull() && image.size() == QSize(planes.width(), planes.height())) {
    // The whole image: a band of rows at a time, as readPlanes does, columns shared out.
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    inColumnChunks(planes.size(), threads, [&](int first, int end) {
      for (int band = 0; band < planes.height(); band += kBandRows) {
        const int bandEnd = std::min(band + kBandRows, planes.height());
        for (int x = first; x < end; ++x) {
          const Level* red = planes.column(0, x);
          const Level* green = planes.column(1, x);
          const Level* blue = planes.column(2, x);
          for (int y = band; y < bandEnd; ++y) {
            reinterpret_cast<QRgb*>(bits + y * stride)[x] = qRgb(red[y], green[y], blue[y]);
          }
        }
      }
    });
    return;
  }
  storeRgb32(planes, planes.width(), planes.height(), image, at, zoom);
}

QImage imageOfPlanes(const PicturePlanes& planes, int threads) {
  QImage image(planes.width(), planes.height(), QImage::Format_RGB32);
  if (image.isNull()) {
    throw Error("out of memory for a picture of " + std::to_string(planes.width()) + " x " +
                std::to_string(planes.height()));
  }
  storePlanesRgb32(planes, image, {}, 1, threads);
  return image;
}

}  // namespace tftsim
