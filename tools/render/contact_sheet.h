#pragma once

// A contact sheet of one source picture: the source as the model uses it, then one tile per
// combination of settings (sheet_grid.h), laid out as sheet_layout.h says, in the fonts and
// colours of figure_style.h. A tile's pixels are exactly those that tftsim-render writes for the
// same settings: at zoom 1 unscaled and unfiltered, at zoom K each pixel repeated K x K times.
// Each transition table is built once, however many speeds share it.

#include <QImage>
#include <QSize>
#include <cstdint>
#include <string>

#include "core/colour_planes.h"
#include "sheet_grid.h"
#include "sheet_layout.h"

namespace tftsim {

inline constexpr int kMaxZoom = 8;
/// The largest sheet, in pixels, as the largest picture read: 256 MiB of image at most.
inline constexpr std::int64_t kMaxSheetPixels = std::int64_t{64} * 1024 * 1024;
inline constexpr int kMaxSheetSide = 32767;

struct SheetCaption {
  std::string pictureName;  // the title
  std::string sourceLabel;  // under the source tile: how the picture was fitted
};

class ContactSheet {
 public:
  /// Lays the sheet out; needs the application's fonts (a QGuiApplication). Throws UsageError when
  /// the sheet would be larger than kMaxSheetSide a side or kMaxSheetPixels in all.
  ContactSheet(SheetGrid grid, int zoom, const SheetCaption& caption);

  QSize size() const { return layout_.size(); }
  const SheetGrid& grid() const { return grid_; }
  const SheetLayout& layout() const { return layout_; }

  /// Simulates every tile and draws the sheet. Throws tftsim::Error when there is no memory.
  QImage draw(const ColourPlanes& source) const;

 private:
  SheetGrid grid_;
  int zoom_;
  SheetTexts texts_;
  SheetFonts fonts_;
  SheetLayout layout_;
};

}  // namespace tftsim
