#pragma once

// A contact sheet of one source picture: the source as the model uses it, then one tile per
// combination of settings (sheet_grid.h), laid out as sheet_layout.h says, in the fonts and
// colours of figure_style.h. A tile's pixels are exactly the perceived picture of a run of the
// model at the tile's setting (core/engine.h): at zoom 1 unscaled and unfiltered, at zoom K
// each pixel repeated K x K times. The engine builds each transition table once, however many
// speeds share it.

#include <QImage>
#include <QSize>
#include <cstdint>
#include <functional>
#include <string>

#include "core/colour_planes.h"
#include "core/picture_planes.h"
#include "pictures/picture_fit.h"
#include "pictures/picture_limits.h"
#include "sheet_grid.h"
#include "sheet_layout.h"

namespace tftsim {

inline constexpr int kMaxZoom = 8;
/// The largest sheet: the largest picture made or read here (picture_limits.h), 256 MiB of image
/// at most.
inline constexpr std::int64_t kMaxSheetPixels = kMaxPicturePixels;
inline constexpr std::int64_t kMaxSheetSide = kMaxPictureSide;

struct SheetCaption {
  std::string pictureName;  // the title
  std::string sourceLabel;  // under the source tile: how the picture was fitted
};

/// Under the source tile, how the model took a picture of this size at the model's size:
/// "Source", "Source: 640 x 480, scaled to cover 200 x 100", "Source: the top-left 200 x 100 of
/// 640 x 480", ...
std::string sourceTileLabel(PictureFit fit, QSize pictureSize, QSize model = QSize(200, 100));

/// Told of the tiles drawn so far, of how many.
using SheetProgress = std::function<void(int done, int total)>;

/// Told on the drawing thread, as the tiles are placed, that the sheet's rows [0, rows) are
/// final, over a read-only view of the sheet's memory; last with all of its rows. An encoder can
/// compress them while the other threads draw the rest.
using SheetRows = std::function<void(const QImage& sheet, int rows)>;

class ContactSheet {
 public:
  /// Lays the sheet out for pictures of the model's size; needs the application's fonts (a
  /// QGuiApplication). Throws FigureLimitError, saying which limit and by how much, when the sheet
  /// would be larger than kMaxSheetSide a side or kMaxSheetPixels in all, or when a speed of the
  /// grid is past the picture's width.
  ContactSheet(SheetGrid grid, int zoom, const SheetCaption& caption,
               QSize picture = QSize(200, 100));

  QSize size() const { return layout_.size(); }
  const SheetGrid& grid() const { return grid_; }
  const SheetLayout& layout() const { return layout_; }

  /// Simulates every tile and draws the sheet. The source must have the sheet's picture size
  /// (std::invalid_argument otherwise). Throws tftsim::Error when there is no memory.
  QImage draw(const PicturePlanes& source, const SheetProgress& progress = {},
              const SheetRows& rowsFinal = {}) const;
  QImage draw(const ColourPlanes& source) const;

 private:
  SheetGrid grid_;
  int zoom_;
  QSize picture_;
  SheetTexts texts_;
  SheetFonts fonts_;
  SheetLayout layout_;
};

}  // namespace tftsim
