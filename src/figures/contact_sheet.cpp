#include "contact_sheet.h"

#include <sys/mman.h>

#include <QPainter>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/decimal_text.h"
#include "core/engine.h"
#include "core/error.h"
#include "core/shared_chunks.h"
#include "core/work_sharing.h"
#include "figure_error.h"
#include "figure_style.h"
#include "pictures/planes_transfer.h"

namespace tftsim {
namespace {

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

SheetTexts textsOf(const SheetGrid& grid, int zoom, const SheetCaption& caption) {
  SheetTexts texts;
  texts.title = text(caption.pictureName);
  QString perceived = QStringLiteral("Perceived pictures, speed in pixels per frame");
  if (const std::optional<double> hz = grid.speedPerSecondAtHz()) {
    perceived = QStringLiteral("Perceived pictures, speed in pixels per second at %1\u00a0Hz")
                    .arg(text(decimalText(*hz)));
  }
  for (const std::string& meaning : grid.meanings()) {
    perceived += QStringLiteral(", ") + text(meaning);
  }
  QStringList subtitle{perceived};
  for (const std::string& fixed : grid.fixedLabels()) {
    subtitle << text(fixed + " in every tile");
  }
  if (zoom > 1) {
    subtitle << QStringLiteral("tiles enlarged %1 times").arg(zoom);
  }
  texts.subtitle = subtitle.join(QStringLiteral(" \u00b7 "));
  texts.sourceLabel = text(caption.sourceLabel);
  for (int column = 0; column < grid.columns(); ++column) {
    texts.columnHeaders << text(grid.columnLabel(column));
  }
  for (int row = 0; row < grid.rows(); ++row) {
    QStringList head;
    for (const std::string& line : grid.rowLabel(row)) {
      head << text(line);
    }
    texts.rowHeads.push_back(head);
    for (int column = 0; column < grid.columns(); ++column) {
      texts.tileLabels.push_back(text(grid.tileLabel(column, row)));
    }
  }
  return texts;
}

// A count with a comma between each three digits: 32,768.
std::string grouped(std::int64_t value) {
  std::string digits = std::to_string(value);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return digits;
}

SheetLayout checkedLayout(const SheetTexts& texts, const SheetFonts& fonts, const SheetGrid& grid,
                          int zoom, QSize picture) {
  SheetLayout layout(texts, fonts, grid.columns(), grid.rows(), zoom, picture);
  const QSize size = layout.size();
  const std::string sheet =
      "the sheet would be " + grouped(size.width()) + " x " + grouped(size.height()) + " pixels, ";
  const std::string fewer = "; give fewer values, a smaller --zoom or a smaller --size";
  const int longest = std::max(size.width(), size.height());
  if (longest > kMaxSheetSide) {
    throw FigureLimitError(sheet + grouped(longest - kMaxSheetSide) + " " +
                           (size.width() >= size.height() ? "wider" : "taller") + " than the " +
                           grouped(kMaxSheetSide) + " a side of the largest PNG written here" +
                           fewer);
  }
  const std::int64_t pixels = std::int64_t{size.width()} * size.height();
  if (pixels > kMaxSheetPixels) {
    throw FigureLimitError(sheet + grouped(pixels) + " in all, " +
                           grouped(pixels - kMaxSheetPixels) + " more than the " +
                           grouped(kMaxSheetPixels) + " of the largest PNG written here" + fewer);
  }
  return layout;
}

// A speed past the picture's width would wrap the motion more than once a frame.
void requireSpeedsWithin(const SheetGrid& grid, QSize picture) {
  for (int row = 0; row < grid.rows(); ++row) {
    for (int column = 0; column < grid.columns(); ++column) {
      const MotionSetting motion = grid.settingAt(column, row).motion;
      if (const std::string problem =
              speedProblem(motion.speed, picture.width(), picture.height(), motion.direction);
          !problem.empty()) {
        throw FigureLimitError(problem);
      }
    }
  }
}

// The planes' pixels into the sheet, each repeated zoom x zoom times, exactly: no painter, no
// filter.
template <typename Planes>
void placeTile(const Planes& planes, int zoom, const QRect& at, QImage& sheet) {
  storePlanesRgb32(planes, sheet, at.topLeft(), zoom);
}

// A sheet of hundreds of tiles is a hundred megabytes or more. Mapped as huge pages where the
// system offers them, its first touch costs a few hundred page faults instead of tens of
// thousands, which on a virtual machine take longer than all the simulations.
QImage largeImage(QSize size) {
  const qsizetype bytesPerLine = qsizetype{4} * size.width();
  const std::size_t bytes = static_cast<std::size_t>(bytesPerLine) * size.height();
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) {
    throw Error("out of memory for a sheet of " + std::to_string(size.width()) + " x " +
                std::to_string(size.height()) + " pixels");
  }
  madvise(memory, bytes, MADV_HUGEPAGE);  // only a hint: without huge pages it works the same
  struct Mapping {
    void* memory;
    std::size_t bytes;
  };
  auto mapping = std::make_unique<Mapping>(Mapping{memory, bytes});
  QImage image(
      static_cast<uchar*>(memory), size.width(), size.height(), bytesPerLine, QImage::Format_RGB32,
      [](void* info) {
        const std::unique_ptr<Mapping> owned(static_cast<Mapping*>(info));
        munmap(owned->memory, owned->bytes);
      },
      mapping.get());
  if (image.isNull()) {
    munmap(memory, bytes);
    throw Error("out of memory for a sheet");
  }
  mapping.release();  // the image owns it now
  return image;
}

// From this size on, a tile's run is shared over the threads, as the engine shares a large
// picture's, rather than each tile run on a thread of its own.
constexpr qsizetype kLargeTilePixels = qsizetype{1} << 18;

// The sheet's first touch, in bands on the run's threads: the system zeroes each fresh page on the
// thread that touches it first, and on one thread that was a quarter of a large sheet's time.
void fillOnThreads(QImage& sheet, QRgb colour, int threads) {
  constexpr int kRowsAtOnce = 64;
  uchar* const bits = sheet.bits();
  const qsizetype bytesPerLine = sheet.bytesPerLine();
  const int width = sheet.width();
  const int height = sheet.height();
  runChunks((height + kRowsAtOnce - 1) / kRowsAtOnce,
            [&](int band) {
              const int end = std::min(height, (band + 1) * kRowsAtOnce);
              for (int y = band * kRowsAtOnce; y < end; ++y) {
                QRgb* row = reinterpret_cast<QRgb*>(bits + y * bytesPerLine);
                std::fill(row, row + width, colour);
              }
            },
            threads);
}

// A thin line just outside a tile, so that white in a picture does not run into the page.
void frame(QPainter& painter, const QRect& tile) { painter.drawRect(tile.adjusted(-1, -1, 0, 0)); }

}  // namespace

std::string sourceTileLabel(PictureFit fit, QSize size, QSize model) {
  const std::string picture = std::to_string(size.width()) + " x " + std::to_string(size.height());
  const std::string modelSize =
      std::to_string(model.width()) + " x " + std::to_string(model.height());
  switch (fit) {
    case PictureFit::Cover:
      return "Source: " + picture + ", scaled to cover " + modelSize;
    case PictureFit::Contain:
      return "Source: " + picture + ", scaled to fit in " + modelSize;
    case PictureFit::TopLeft:
      break;
  }
  if (size == model) {
    return "Source";
  }
  if (size.width() < model.width() || size.height() < model.height()) {
    return "Source: " + picture + ", white beyond its edges";
  }
  return "Source: the top-left " + modelSize + " of " + picture;
}

ContactSheet::ContactSheet(SheetGrid grid, int zoom, const SheetCaption& caption, QSize picture)
    : grid_(std::move(grid)),
      zoom_(zoom),
      picture_(picture),
      texts_(textsOf(grid_, zoom, caption)),
      fonts_(sheetFonts()),
      layout_(checkedLayout(texts_, fonts_, grid_, zoom, picture)) {
  requireSpeedsWithin(grid_, picture);
}

QImage ContactSheet::draw(const ColourPlanes& source) const { return draw(PicturePlanes(source)); }

QImage ContactSheet::draw(const PicturePlanes& source, const SheetProgress& progress,
                          const SheetRows& rowsFinal) const {
  if (QSize(source.width(), source.height()) != picture_) {
    throw std::invalid_argument("the source is not of the sheet's picture size");
  }
  Engine& engine = modelEngine();
  QImage sheet = largeImage(layout_.size());
  fillOnThreads(sheet, figure::kBackground.rgb(), engine.threads());
  {
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(figure::kText);
    painter.setFont(fonts_.title);
    painter.drawText(layout_.title(), Qt::AlignLeft | Qt::AlignVCenter, texts_.title);
    painter.setPen(figure::kMutedText);
    painter.setFont(fonts_.subtitle);
    painter.drawText(layout_.subtitle(), Qt::AlignLeft | Qt::AlignVCenter, texts_.subtitle);

    painter.setPen(figure::kText);
    painter.setFont(fonts_.header);
    for (int column = 0; column < grid_.columns(); ++column) {
      painter.drawText(layout_.columnHeader(column), Qt::AlignHCenter | Qt::AlignBottom,
                       texts_.columnHeaders[column]);
    }
    for (int row = 0; row < grid_.rows(); ++row) {
      painter.drawText(layout_.rowHead(row), Qt::AlignLeft | Qt::AlignVCenter,
                       texts_.rowHeads[static_cast<std::size_t>(row)].join('\n'));
    }

    painter.setPen(figure::kMutedText);
    painter.setFont(fonts_.label);
    painter.drawText(layout_.sourceLabel(), kLabelFlags, texts_.sourceLabel);
    for (int row = 0; row < grid_.rows(); ++row) {
      for (int column = 0; column < grid_.columns(); ++column) {
        painter.drawText(
            layout_.tileLabel(column, row), kLabelFlags,
            texts_.tileLabels[static_cast<std::size_t>(row * grid_.columns() + column)]);
      }
    }

    painter.setPen(figure::kGrid);
    painter.setBrush(Qt::NoBrush);
    frame(painter, layout_.sourceTile());
    for (int row = 0; row < grid_.rows(); ++row) {
      for (int column = 0; column < grid_.columns(); ++column) {
        frame(painter, layout_.tile(column, row));
      }
    }
  }

  placeTile(source, zoom_, layout_.sourceTile(), sheet);
  uchar* const bits = sheet.bits();
  const int tiles = grid_.rows() * grid_.columns();
  std::atomic<int> done{0};
  // Tiles are taken row by row, so the sheet is finished from the top: the rows above a row of
  // tiles are final once every tile of the rows before it is placed (the labels and frames
  // between them were drawn first).
  std::vector<std::atomic<int>> placedInRow(static_cast<std::size_t>(grid_.rows()));
  const QImage finalView(static_cast<const uchar*>(bits), sheet.width(), sheet.height(),
                         sheet.bytesPerLine(), sheet.format());
  int finishedRows = 0;  // rows of tiles told final, on this thread
  auto tellFinalRows = [&] {
    const int before = finishedRows;
    while (finishedRows < grid_.rows() && placedInRow[static_cast<std::size_t>(finishedRows)].load(
                                              std::memory_order_acquire) == grid_.columns()) {
      ++finishedRows;
    }
    if (finishedRows == before || finishedRows == grid_.rows()) return;
    int top = sheet.height();
    for (int column = 0; column < grid_.columns(); ++column) {
      top = std::min(top, layout_.tile(column, finishedRows).top());
    }
    rowsFinal(finalView, top);
  };
  const std::thread::id caller = std::this_thread::get_id();
  int shown = 0;  // the last count told, on this thread
  auto drawTile = [&](int tile, PictureRendering& rendering, QImage& view, RunControl control) {
    const int row = tile / grid_.columns();
    const int column = tile % grid_.columns();
    engine.run(source, grid_.settingAt(column, row), rendering, control);
    placeTile(rendering.perceived, zoom_, layout_.tile(column, row), view);
    placedInRow[static_cast<std::size_t>(row)].fetch_add(1, std::memory_order_release);
    const int finished = done.fetch_add(1) + 1;
    if (std::this_thread::get_id() == caller) {
      if (progress) progress(shown = finished, tiles);
      if (rowsFinal) tellFinalRows();
    }
  };

  const int threads = std::min(engine.threads(), tiles);
  if (picture_.width() * static_cast<qsizetype>(picture_.height()) >= kLargeTilePixels) {
    // A large picture's run shares its bands over every thread, one tile after another, so that
    // a dozen tiles do not leave threads idle while the last ones run.
    PictureRendering rendering;
    for (int tile = 0; tile < tiles; ++tile) drawTile(tile, rendering, sheet, {});
  } else {
    // Each tile is one run on one thread, and the threads take the next tile that nobody has
    // taken: many runs side by side keep every core busier than the bands of one small run
    // would. Each thread places its tiles through an image of its own over the sheet's memory,
    // so that no two touch one QImage, and keeps its planes from tile to tile.
    WorkSharingPool::Lease sharing;
    if (threads > 2) sharing = WorkSharingPool::machine().lease();
    if (!sharing && threads > 1) sharing = WorkSharingPool::shared().lease();
    std::atomic<int> next{0};
    auto drawTiles = [&](int) {
      QImage view(bits, sheet.width(), sheet.height(), sheet.bytesPerLine(), sheet.format());
      PictureRendering rendering;
      for (int tile = next.fetch_add(1); tile < tiles; tile = next.fetch_add(1)) {
        drawTile(tile, rendering, view, {{}, 1});
      }
    };
    if (sharing) {
      const int helpers = std::min(threads - 1, sharing.get()->helpers());
      sharing.get()->run(helpers + 1, drawTiles, helpers);
    } else {
      drawTiles(0);
    }
  }
  if (progress && shown != tiles) progress(tiles, tiles);
  if (rowsFinal) rowsFinal(finalView, sheet.height());
  return sheet;
}

}  // namespace tftsim
