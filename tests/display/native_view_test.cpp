// The view that the three rows share at a picture's own size, and a row drawn through it, against
// the mapping written out pixel by pixel: a row's pixel (x, y) shows the picture's pixel
// ((origin.x + x / zoom - shift) mod width, origin.y + y / zoom), black below the picture.

#include <gtest/gtest.h>

#include <QImage>
#include <vector>

#include "display/native_rows.h"
#include "display/native_view.h"

namespace tftsim::test {
namespace {

// Every pixel different, so that a column or row off by one shows.
QImage patternPicture(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      picture.setPixel(x, y, qRgb(x % 256, y % 256, (x * 7 + y) % 256));
  }
  return picture;
}

NativeView viewOf(QSize picture, QSize row, ViewZoom zoom, QPoint origin = {}) {
  NativeView view;
  view.setPicture(picture);
  view.setRow(row);
  view.setZoom(zoom);
  view.setOrigin(origin);
  return view;
}

struct StepCase {
  const char* name;
  QSize picture;
  ViewZoom from;
  std::vector<ViewZoom> ins;   // zoomIn() after zoomIn() from `from`
  std::vector<ViewZoom> outs;  // zoomOut() after zoomOut() from `from`
};

class ZoomSteps : public testing::TestWithParam<StepCase> {};

TEST_P(ZoomSteps, GoByScaleAndStopAtEitherEnd) {
  const StepCase& c = GetParam();
  NativeView in = viewOf(c.picture, QSize(400, 100), c.from);
  for (const ViewZoom expected : c.ins) {
    in.zoomIn();
    EXPECT_EQ(in.zoom(), expected);
  }
  NativeView out = viewOf(c.picture, QSize(400, 100), c.from);
  for (const ViewZoom expected : c.outs) {
    out.zoomOut();
    EXPECT_EQ(out.zoom(), expected);
  }
}

using Z = ViewZoom;
INSTANTIATE_TEST_SUITE_P(
    NativeView, ZoomSteps,
    testing::Values(
        // Fit of 1600 x 300 in a 400 x 100 row is 1:4, below 1:1.
        StepCase{"LargePicture", {1600, 300}, Z::Fit, {Z::One, Z::Two, Z::Four, Z::Four}, {Z::Fit}},
        StepCase{"FromFourDown", {1600, 300}, Z::Four, {Z::Four}, {Z::Two, Z::One, Z::Fit, Z::Fit}},
        // Fit of 50 x 20 is 5:1 (the height's), above 4:1.
        StepCase{"SmallPicture", {50, 20}, Z::One, {Z::Two, Z::Four, Z::Fit, Z::Fit}, {Z::One}},
        StepCase{"SmallFromFit", {50, 20}, Z::Fit, {Z::Fit}, {Z::Four, Z::Two, Z::One}}),
    [](const testing::TestParamInfo<StepCase>& info) { return info.param.name; });

struct OriginCase {
  const char* name;
  ViewZoom zoom;
  QPoint asked;
  QPoint drag;  // then dragged by this many screen pixels
  QPoint origin;
};

class Origin : public testing::TestWithParam<OriginCase> {};

// A 300 x 200 picture in a 100 x 60 row.
TEST_P(Origin, WrapsAcrossAndStaysWithinThePictureDown) {
  const OriginCase& c = GetParam();
  NativeView view = viewOf({300, 200}, {100, 60}, c.zoom);
  view.setOrigin(c.asked);
  view.dragBy(c.drag);
  EXPECT_EQ(view.origin(), c.origin);
}

INSTANTIATE_TEST_SUITE_P(
    NativeView, Origin,
    testing::Values(OriginCase{"Inside", Z::One, {20, 30}, {}, {20, 30}},
                    OriginCase{"PastTheRightWraps", Z::One, {310, 0}, {}, {10, 0}},
                    OriginCase{"LeftOfZeroWraps", Z::One, {-1, 0}, {}, {299, 0}},
                    // 60 rows show at 1:1: 140 is the lowest origin; 185 at 4:1, where 15 show.
                    OriginCase{"BelowStopsAtTheLastRowsShown", Z::One, {0, 500}, {}, {0, 140}},
                    OriginCase{"BelowAtFourToOne", Z::Four, {0, 500}, {}, {0, 185}},
                    OriginCase{"AboveStopsAtTheTop", Z::One, {0, -5}, {}, {0, 0}},
                    // A drag right moves the picture right: the origin goes left.
                    OriginCase{"DragAtOneToOne", Z::One, {50, 50}, {30, -20}, {20, 70}},
                    // Whole picture pixels of the drag, the rest dropped: 7 / 2 is 3.
                    OriginCase{"DragAtTwoToOne", Z::Two, {50, 50}, {7, 7}, {47, 47}},
                    OriginCase{"FitShowsTheWhole", Z::Fit, {50, 50}, {30, 30}, {0, 0}}),
    [](const testing::TestParamInfo<OriginCase>& info) { return info.param.name; });

struct DrawCase {
  const char* name;
  ViewZoom zoom;
  int scale;
  QPoint origin;
  int shift;
};

class DrawnRow : public testing::TestWithParam<DrawCase> {};

TEST_P(DrawnRow, ShowsEachPixelWhereTheViewPutsIt) {
  const DrawCase& c = GetParam();
  const QImage picture = patternPicture(90, 40);
  // A row wider than the picture at 1:1, so that it wraps, and taller at 1:1, so that black shows.
  const QRect rect(0, 30, 250, 50);
  const NativeView view = viewOf(picture.size(), rect.size(), c.zoom, c.origin);
  QImage target(250, 100, QImage::Format_RGB32);
  target.fill(qRgb(1, 2, 3));
  drawThroughView(target, rect, picture, view, c.shift);
  int wrong = 0;
  for (int y = 0; y < target.height(); ++y) {
    for (int x = 0; x < target.width(); ++x) {
      QRgb expected = qRgb(1, 2, 3);
      if (rect.contains(x, y)) {
        const int column = (((view.origin().x() + x / c.scale - c.shift) % 90) + 90) % 90;
        const int row = view.origin().y() + (y - rect.y()) / c.scale;
        expected = row < 40 ? picture.pixel(column, row) : qRgb(0, 0, 0);
      }
      if (target.pixel(x, y) != expected && ++wrong <= 3) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(NativeView, DrawnRow,
                         testing::Values(DrawCase{"OneToOne", Z::One, 1, {0, 0}, 0},
                                         DrawCase{"Shifted", Z::One, 1, {0, 0}, 7},
                                         DrawCase{"ShiftedPastTheOrigin", Z::One, 1, {5, 0}, 89},
                                         DrawCase{"TwoToOnePanned", Z::Two, 2, {60, 10}, 3},
                                         DrawCase{"FourToOnePanned", Z::Four, 4, {85, 27}, 11}),
                         [](const testing::TestParamInfo<DrawCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace tftsim::test
