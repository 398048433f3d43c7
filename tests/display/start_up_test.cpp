// The start-up nesting: the window's handler resizes the area, which re-enters it twice.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#include "core/colour_planes.h"
#include "core/simulation_state.h"
#include "display/display_state.h"
#include "display/picture_display.h"

namespace tftsim {
namespace {

TEST(StartUp, NestedInitialisationsLeaveOnePairOfSurfaces) {
  QTemporaryDir folder;  // no pictures in it
  ASSERT_TRUE(folder.isValid());
  const QString previousFolder = QDir::currentPath();
  QDir::setCurrent(folder.path());
  SimulationState = SimulationStateRecord{};
  DisplayState = DisplayStateRecord{};

  const int surfacesBefore = PictureSurface::liveCount();
  QWidget window;
  DisplayArea area(&window);
  area.setGeometry(8, 104, 65, 65);
  PictureDisplay display(area);
  int runs = 0;
  std::array<PictureSurface*, 2> lastMade{};
  area.setOnInitializeSurface([&] {
    ++runs;
    area.setTop(60);
    area.setLeft(0);
    area.setWidth(800);
    area.setSurfaceWidth(800);
    area.setHeight(360);
    area.setSurfaceHeight(360);
    display.CreatePictureSurfaces();
    lastMade = {display.Surfaces[0].get(), display.Surfaces[1].get()};
    recomputeWithPictureWhileBusy(display);
  });
  area.setOnFinalizeSurface([&] { display.releasePictureSurfaces(); });
  window.show();

  EXPECT_EQ(runs, 3);
  // The pair, the back surface and the notice that there is no picture.
  EXPECT_EQ(PictureSurface::liveCount(), surfacesBefore + 4);
  EXPECT_FALSE(display.notice().isEmpty());
  EXPECT_EQ(display.Surfaces[0].get(), lastMade[0]);
  EXPECT_EQ(display.Surfaces[1].get(), lastMade[1]);
  EXPECT_EQ(area.backSurface().bounds(), QRect(0, 0, 800, 360));
  EXPECT_EQ(area.geometry(), QRect(0, 60, 800, 360));
  EXPECT_FALSE(DisplayState.Busy);
  EXPECT_TRUE(DisplayState.RedrawNeeded);

  // The first tick draws all three rows: black source above and below, the simulated black in
  // the middle, and the notice over the bottom row; then the state moves on.
  display.tick();
  EXPECT_FALSE(DisplayState.RedrawNeeded);
  EXPECT_EQ(area.presentCount(), 1u);

  area.finalize();
  EXPECT_EQ(display.Surfaces[0], nullptr);
  EXPECT_EQ(display.Surfaces[1], nullptr);
  EXPECT_EQ(PictureSurface::liveCount(), surfacesBefore + 1);

  QDir::setCurrent(previousFolder);
  SimulationState = SimulationStateRecord{};
  DisplayState = DisplayStateRecord{};
}

}  // namespace
}  // namespace tftsim
