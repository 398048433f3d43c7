/*
 * Helpers paint known patterns into the source and result surfaces, build the expected 800×360
 * back surface and compare it pixel by pixel. DisplayTest resets the global simulation and display
 * states, builds a display area and a PictureDisplay wired to create and release surfaces, and
 * paints both 200×100 pictures. expectStaticRows fills the rows that do not move, and ticks
 * advances the display.
 */
#include "display_fixture.h"

#include "core/simulation_state.h"
#include "display/display_state.h"

namespace tftsim::test {

// The channels wrap at 256, and the third grows once x passes 255, so no two pixels in the first
// 512 columns repeat.
ColourValue sourcePattern(int x, int y) { return colourValue(x & 0xFF, y & 0xFF, 17 + (x >> 8)); }

ColourValue resultPattern(int x, int y) { return colourValue(255 - y, x & 0xFF, 99); }

void paint(PictureSurface& surface, int width, int height, ColourValue (*pattern)(int, int)) {
  surface.setSize(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) surface.canvas().setPixel(x, y, pattern(x, y));
  }
}

// The frame starts all zero and has the area's 800×360 size.
ExpectedFrame::ExpectedFrame() : pixels_(800 * 360, 0) {}

// At most 200×100 of the source is copied to (x, y). Anything outside the frame is clipped, so x
// may be negative.
void ExpectedFrame::copy(const PictureSurface& source, int x, int y) {
  for (int sy = 0; sy < std::min(100, source.height()); ++sy) {
    for (int sx = 0; sx < std::min(200, source.width()); ++sx) {
      const int dx = x + sx;
      const int dy = y + sy;
      if (dx >= 0 && dx < 800 && dy >= 0 && dy < 360) {
        pixels_[static_cast<std::size_t>(dy * 800 + dx)] = source.canvas().pixel(sx, sy);
      }
    }
  }
}

// A wrong size fails at once; otherwise the first five wrong pixels and the total count are
// reported.
testing::AssertionResult ExpectedFrame::matches(const PictureSurface& back) const {
  if (back.bounds() != QRect(0, 0, 800, 360)) {
    return testing::AssertionFailure()
           << "back surface is " << back.width() << "x" << back.height();
  }
  auto failure = testing::AssertionFailure();
  int wrong = 0;
  for (int y = 0; y < 360; ++y) {
    for (int x = 0; x < 800; ++x) {
      if (back.canvas().pixel(x, y) != at(x, y)) {
        if (++wrong <= 5) {
          failure << "(" << x << ", " << y << ") is " << back.canvas().pixel(x, y) << ", expected "
                  << at(x, y) << "\n";
        }
      }
    }
  }
  if (wrong == 0) return testing::AssertionSuccess();
  return failure << wrong << " pixels differ";
}

DisplayTest::DisplayTest() {
  SimulationState = SimulationStateRecord{};
  DisplayState = DisplayStateRecord{};
  area_ = std::make_unique<DisplayArea>(&window_);
  area_->setGeometry(0, 0, 800, 360);
  display_ = std::make_unique<PictureDisplay>(*area_);
  // The surface callbacks are set before window_.show().
  area_->setOnInitializeSurface([this] { display_->CreatePictureSurfaces(); });
  area_->setOnFinalizeSurface([this] { display_->releasePictureSurfaces(); });
  window_.show();
  paint(source(), 200, 100, sourcePattern);
  paint(result(), 200, 100, resultPattern);
  // As after the first recompute.
  DisplayState.Busy = false;
}

DisplayTest::~DisplayTest() {
  // The area goes first, while display_ still exists for its release callback; then the globals
  // are reset for the next test.
  area_.reset();
  SimulationState = SimulationStateRecord{};
  DisplayState = DisplayStateRecord{};
}

// Row 200 shows the source four times. Row 100 shows the source when stopped; when running it
// shows the result shifted by middleOffset, with one more copy at middleOffset − 200 to fill the
// left edge.
void DisplayTest::expectStaticRows(ExpectedFrame& frame, int middleOffset, bool running) {
  if (running) {
    frame.copy(result(), middleOffset - 200, 100);
  }
  for (int i = 0; i < 4; ++i) {
    frame.copy(source(), 200 * i, 200);
    if (running) {
      frame.copy(result(), 200 * i + middleOffset, 100);
    } else {
      frame.copy(source(), 200 * i, 100);
    }
  }
}

void DisplayTest::ticks(int count) {
  for (int i = 0; i < count; ++i) display_->tick();
}

}  // namespace tftsim::test
