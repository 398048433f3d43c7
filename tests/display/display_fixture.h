#pragma once

// A shown window with an 800 x 360 display area and the display wired to it, the two picture
// surfaces filled with asymmetric patterns, and the state as after the first recompute. Frames are
// checked against ExpectedFrame, which makes the same copies pixel by pixel.

#include <gtest/gtest.h>

#include <QWidget>
#include <memory>
#include <vector>

#include "display/picture_display.h"
#include "platform/display_area.h"

namespace tftsim::test {

/// Different in every pixel and channel order: a shifted column or swapped red and blue shows.
ColourValue sourcePattern(int x, int y);
ColourValue resultPattern(int x, int y);

/// Gives the surface this size and fills it with the pattern.
void paint(PictureSurface& surface, int width, int height, ColourValue (*pattern)(int, int));

class ExpectedFrame {
 public:
  ExpectedFrame();
  /// The rectangle (0, 0)-(200, 100) of source, where it reaches, at (x, y).
  void copy(const PictureSurface& source, int x, int y);
  ColourValue at(int x, int y) const { return pixels_[static_cast<std::size_t>(y * 800 + x)]; }
  /// The rows of the frame that differ from the back surface, for a readable failure.
  testing::AssertionResult matches(const PictureSurface& back) const;

 private:
  std::vector<ColourValue> pixels_;
};

class DisplayTest : public testing::Test {
 protected:
  DisplayTest();
  ~DisplayTest() override;

  PictureSurface& back() { return area_->backSurface(); }
  PictureSurface& source() { return *display_->Surfaces[0]; }
  PictureSurface& result() { return *display_->Surfaces[1]; }
  /// The static rows as a drawing tick with RedrawNeeded draws them.
  void expectStaticRows(ExpectedFrame& frame, int middleOffset, bool running);
  void ticks(int count);

  QWidget window_;
  std::unique_ptr<PictureDisplay> display_;
  std::unique_ptr<DisplayArea> area_;
};

}  // namespace tftsim::test
