/*
 * Tests DisplayArea's surface lifecycle on a real window. The surface is initialised once at the
 * first showing and reinitialised as a fresh black surface at each size change. It is finalised by
 * finalize() or by destruction. Errors thrown from the initialise handler either reach the writer
 * or go to the error handler. The fixture logs every event as a line of text, so each test checks
 * the exact order of events, and onInit_ lets a test run code inside the initialise event.
 */
#include "platform/display_area.h"

#include <gtest/gtest.h>

#include <QPixmap>
#include <memory>
#include <string>
#include <vector>

#include "core/error.h"

namespace tftsim {
namespace {

std::string sizeText(QSize size) {
  return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// True only when every canvas pixel is colour value 0.
bool allBlack(const PictureSurface& surface) {
  for (int y = 0; y < surface.height(); ++y) {
    for (int x = 0; x < surface.width(); ++x) {
      if (surface.canvas().pixel(x, y) != 0) return false;
    }
  }
  return true;
}

// A display area on a window, with its events written to a log.
class DisplayAreaTest : public testing::Test {
 protected:
  DisplayAreaTest() {
    area_->resize(65, 65);
    area_->setOnInitializeSurface([this] {
      // Each line records the surface size and canDraw() as seen inside the event. canDraw() is
      // false there, so " drawable" never appears in an expected log.
      log_.push_back("init " + sizeText(area_->backSurface().bounds().size()) +
                     (area_->canDraw() ? " drawable" : ""));
      if (onInit_) onInit_();
    });
    area_->setOnFinalizeSurface([this] { log_.push_back("final"); });
    area_->setOnError([this](const std::exception& error) {
      log_.push_back(std::string("error ") + error.what());
    });
  }

  // Declared first, so that they outlive the area, whose destruction raises an event.
  std::vector<std::string> log_;
  // Optional per-test code, run inside each initialise event after its log line.
  std::function<void()> onInit_;
  QWidget window_;
  // A child of window_, so showing the window shows the area. Held in a unique_ptr so a test can
  // destroy it early with reset().
  std::unique_ptr<DisplayArea> area_ = std::make_unique<DisplayArea>(&window_);
};

using Log = std::vector<std::string>;

TEST_F(DisplayAreaTest, InitialisesOnceAtTheFirstShowing) {
  EXPECT_FALSE(area_->isInitialized());
  EXPECT_FALSE(area_->canDraw());
  window_.show();
  EXPECT_EQ(log_, Log{"init 65x65"});
  EXPECT_TRUE(area_->canDraw());
  EXPECT_TRUE(allBlack(area_->backSurface()));
  window_.hide();
  window_.show();
  // Hiding and showing again raises no event.
  EXPECT_EQ(log_, Log{"init 65x65"});
}

TEST_F(DisplayAreaTest, ASizeChangeBeforeTheShowingRaisesNothing) {
  area_->setWidth(120);
  area_->resize(130, 40);
  EXPECT_TRUE(log_.empty());
  window_.show();
  EXPECT_EQ(log_, Log{"init 130x40"});
}

TEST_F(DisplayAreaTest, ASizeChangeReinitialisesWithANewBlackSurface) {
  window_.show();
  area_->backSurface().fill(0xFFFFFF);
  area_->setWidth(800);
  // The old surface is finalised before the new one is initialised, and the white fill does not
  // survive.
  EXPECT_EQ(log_, (Log{"init 65x65", "final", "init 800x65"}));
  EXPECT_EQ(area_->surfaceSize(), QSize(800, 65));
  EXPECT_TRUE(allBlack(area_->backSurface()));
  // Qt's own resize is followed in the same way.
  area_->resize(800, 360);
  EXPECT_EQ(log_, (Log{"init 65x65", "final", "init 800x65", "final", "init 800x360"}));
}

TEST_F(DisplayAreaTest, NothingElseClearsTheBackSurface) {
  window_.show();
  area_->backSurface().fill(0x123456);
  area_->setLeft(10);
  area_->setTop(20);
  area_->setWidth(65);
  // Writing the size it already has raises no event and keeps the content.
  area_->setSurfaceWidth(65);
  area_->present();
  EXPECT_EQ(log_, Log{"init 65x65"});
  // The bottom-right pixel still holds the fill.
  EXPECT_EQ(area_->backSurface().canvas().pixel(64, 64), 0x123456u);
  EXPECT_EQ(area_->geometry().topLeft(), QPoint(10, 20));
}

TEST_F(DisplayAreaTest, AResizingHandlerIsReenteredAndTheInnerRunCompletesFirst) {
  // The start-up sequence's writes: each size change re-enters the handler before it returns.
  int depth = 0;
  // Trace: the show initialises 65x65 at depth 1. setWidth(800) reinitialises at depth 2, and
  // inside it setHeight(360) reinitialises at depth 3. There every write matches the current size,
  // so depth 3 ends first, and the remaining equal writes at depths 2 and 1 raise nothing.
  onInit_ = [&] {
    ++depth;
    area_->setTop(60);
    area_->setLeft(0);
    area_->setWidth(800);
    area_->setSurfaceWidth(800);
    area_->setHeight(360);
    area_->setSurfaceHeight(360);
    log_.push_back("done " + std::to_string(depth--));
  };
  window_.show();
  EXPECT_EQ(log_, (Log{"init 65x65", "final", "init 800x65", "final", "init 800x360", "done 3",
                       "done 2", "done 1"}));
  EXPECT_TRUE(area_->canDraw());
  EXPECT_EQ(area_->backSurface().bounds(), QRect(0, 0, 800, 360));
}

TEST_F(DisplayAreaTest, SurfaceSizeCanBeSetApartFromTheWidget) {
  window_.show();
  area_->setSurfaceHeight(30);
  area_->setSurfaceWidth(0);
  // A surface width of 0 is raised to 1.
  EXPECT_EQ(area_->surfaceSize(), QSize(1, 30));
  EXPECT_EQ(log_, (Log{"init 65x65", "final", "init 65x30", "final", "init 1x30"}));
}

TEST_F(DisplayAreaTest, CannotDrawInsideItsOwnEvents) {
  bool drawableInside = true;
  onInit_ = [&] { drawableInside = area_->canDraw(); };
  window_.show();
  EXPECT_FALSE(drawableInside);
  EXPECT_TRUE(area_->canDraw());
}

TEST_F(DisplayAreaTest, FinalisesOnceWhenFinalisedAndWhenDestroyed) {
  window_.show();
  area_->finalize();
  EXPECT_FALSE(area_->canDraw());
  EXPECT_FALSE(area_->isInitialized());
  // Destroying an already finalised area raises no second "final".
  area_.reset();
  EXPECT_EQ(log_, (Log{"init 65x65", "final"}));
}

TEST_F(DisplayAreaTest, DestructionFinalises) {
  window_.show();
  area_.reset();
  EXPECT_EQ(log_, (Log{"init 65x65", "final"}));
}

TEST_F(DisplayAreaTest, NoFinaliseWithoutAnInitialise) {
  area_.reset();
  EXPECT_TRUE(log_.empty());
}

TEST_F(DisplayAreaTest, AHandlersErrorReachesTheCallerOfAWrite) {
  window_.show();
  // Set after the showing so that the first initialisation succeeds; the Error then comes out of
  // setWidth.
  onInit_ = [] { throw Error("Bitmap image is not valid"); };
  try {
    area_->setWidth(100);
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "Bitmap image is not valid");
  }
  // The area itself is fine: the handler failed, not the surface.
  EXPECT_TRUE(area_->canDraw());
  EXPECT_EQ(area_->backSurface().bounds(), QRect(0, 0, 100, 65));
}

TEST_F(DisplayAreaTest, AHandlersErrorAtTheShowingGoesToTheErrorHandler) {
  onInit_ = [] { throw Error("Bitmap image is not valid"); };
  window_.show();
  // No caller's write runs at the showing, so the error goes to the error handler instead.
  EXPECT_EQ(log_, (Log{"init 65x65", "error Bitmap image is not valid"}));
}

TEST_F(DisplayAreaTest, PresentsOnlyWhenItCanDraw) {
  area_->present();
  // presentCount counts only the presents made while the area can draw.
  EXPECT_EQ(area_->presentCount(), 0u);
  window_.show();
  area_->present();
  EXPECT_EQ(area_->presentCount(), 1u);
  area_->finalize();
  area_->present();
  EXPECT_EQ(area_->presentCount(), 1u);
}

TEST_F(DisplayAreaTest, ARepaintShowsTheCurrentBackSurfaceUnscaledAtTheTopLeft) {
  window_.show();
  area_->backSurface().canvas().setPixel(0, 0, 0x0000FF);
  area_->backSurface().canvas().setPixel(64, 1, 0x00FF00);
  const QImage shown = area_->grab().toImage();
  ASSERT_EQ(shown.size(), QSize(65, 65));
  // The colour value 0x0000FF shows as pure red: colour values keep red in the low byte, the
  // reverse of QRgb.
  EXPECT_EQ(shown.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(64, 1), qRgb(0, 255, 0));
  EXPECT_EQ(shown.pixel(1, 0), qRgb(0, 0, 0));
}

}  // namespace
}  // namespace tftsim
