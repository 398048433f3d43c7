// The frame tick on an 800 x 360 area shown offscreen (the present included), the whole
// recompute as the window runs it, with its store into the result surface, and that store alone.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "bench_application.h"
#include "core/colour_planes.h"
#include "core/simulation_state.h"
#include "core/slider_conversion.h"
#include "display/display_state.h"
#include "display/frame_layout.h"
#include "display/picture_display.h"

namespace tftsim {
namespace {

// A window with the display wired as the main window wires it, after start-up.
struct ShownDisplay {
  ShownDisplay() {
    area->setGeometry(0, 60, 800, 360);
    area->setOnInitializeSurface([this] { display.CreatePictureSurfaces(); });
    area->setOnFinalizeSurface([this] { display.releasePictureSurfaces(); });
    window.resize(800, 420);
    window.show();
    // Until the window system has exposed the window, a present paints nothing.
    QCoreApplication::processEvents();
    SimulationState = SimulationStateRecord{};
    DisplayState = DisplayStateRecord{};
    DisplayState.Busy = false;
  }
  ~ShownDisplay() { area->finalize(); }

  QApplication& app = benchApplication();  // before any widget
  QWidget window;
  DisplayArea* area = new DisplayArea(&window);  // owned by the window
  PictureDisplay display{*area};
};

void BM_FrameTick(benchmark::State& bench) {
  const bool redrawNeeded = bench.range(0) != 0;
  ShownDisplay shown;
  for (auto _ : bench) {
    DisplayState.RedrawNeeded = redrawNeeded;
    shown.display.tick();
  }
  benchmark::DoNotOptimize(shown.area->backSurface().image().constBits());
  bench.SetLabel(redrawNeeded ? "static rows due" : "top row only");
}
BENCHMARK(BM_FrameTick)->Arg(1)->Arg(0);

// The thirteen copies of a drawing tick alone, on a back surface of the area's size.
void BM_FrameTickCopiesOnly(benchmark::State& bench) {
  PictureSurface back;
  back.setSize(800, 360);
  std::array<PictureSurface, 2> pictures;
  for (auto& picture : pictures) picture.setSize(200, 100);
  const QRect cell(0, 0, 200, 100);
  std::array<int, 5> positions{-200, 0, 200, 400, 600};
  for (auto _ : bench) {
    for (int i = 0; i < 4; ++i) {
      back.copyFrom(200 * i, 200, cell, &pictures[0]);
      back.copyFrom(200 * i + 2, 100, cell, &pictures[1]);
    }
    for (int& x : positions) {
      back.copyFrom(x, 0, cell, &pictures[0]);
      x = advancedCopyPosition(x, 5);
    }
    benchmark::DoNotOptimize(back.image().constBits());
  }
}
BENCHMARK(BM_FrameTickCopiesOnly);

// A drawing tick (every row due) with the picture moving down, up and left against one moving
// right, in turns within every iteration, so that the machine's slow spells slow all alike:
// `down_to_right`, `up_to_right` and `left_to_right` are the medians of the ratios. Down and up
// copy each cell in two bands, which must cost about what the right-moving copies do.
void BM_FrameTickInEveryDirection(benchmark::State& bench) {
  ShownDisplay shown;
  constexpr int kTicks = 50;
  const auto timed = [&](Direction direction) {
    SimulationState.MotionDirection = direction;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kTicks; ++i) {
      DisplayState.RedrawNeeded = true;
      shown.display.tick();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::array<std::vector<double>, 3> ratios;
  const std::array<Direction, 3> others{Direction::Down, Direction::Up, Direction::Left};
  for (auto _ : bench) {
    const double right = timed(Direction::Right);
    for (std::size_t i = 0; i < others.size(); ++i) {
      ratios[i].push_back(timed(others[i]) / right);
    }
  }
  SimulationState.MotionDirection = Direction::Right;
  benchmark::DoNotOptimize(shown.area->backSurface().image().constBits());
  const auto median = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
  };
  bench.counters["down_to_right"] = median(ratios[0]);
  bench.counters["up_to_right"] = median(ratios[1]);
  bench.counters["left_to_right"] = median(ratios[2]);
}
BENCHMARK(BM_FrameTickInEveryDirection);

// The same settings and picture as BM_CoreRecompute, so that the two compare.
void BM_Recompute(benchmark::State& bench) {
  ShownDisplay shown;
  SimulationState.GrayResponse = responseFromPosition(7, kGrayGrayRange);
  SimulationState.BlackResponse = responseFromPosition(8, kBlackGrayRange);
  SimulationState.Speed = 5;
  std::mt19937 random(2024);
  for (auto& level : SourcePlanes.levels) level = static_cast<Level>(random());
  for (auto _ : bench) {
    recomputeWhileBusy(shown.display);
    benchmark::DoNotOptimize(shown.display.Surfaces[1]->image().constBits());
  }
}
BENCHMARK(BM_Recompute);

void BM_StoreResultPicture(benchmark::State& bench) {
  ShownDisplay shown;
  for (auto _ : bench) {
    shown.display.StoreResultPicture();
    benchmark::DoNotOptimize(shown.display.Surfaces[1]->image().constBits());
  }
}
BENCHMARK(BM_StoreResultPicture);

}  // namespace
}  // namespace tftsim
