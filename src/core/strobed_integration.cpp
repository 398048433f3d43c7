/*
 * Renders a moving picture's displayed and perceived planes when the backlight is lit only in a
 * flash at a given phase of each refresh. The picture is processed one plane row at a time. For
 * each row, rowCurves runs every column through the frame sequence with the level table,
 * optionally through a drive table first, and keeps its last refresh as a curve. integrateRow then
 * samples those curves at the moments of the flash that the eye's path crosses, and averages them
 * as a root mean square. Each plane row is an independent chunk, so simulatePhasedMotion spreads
 * the chunks over a leased work-sharing pool, or runs them in turn when none is free.
 */
#include "strobed_integration.h"

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "integration_width.h"
#include "model_setting.h"
#include "refresh_curve.h"
#include "rounding.h"
#include "work_sharing.h"

namespace tftsim {
namespace {

// Frames run per column before the displayed one; frame k shows the source shifted by k * speed
// columns.
constexpr int kFrames = 15;

void requireTiming(ConstPlanesView source, int speed, const StrobeTiming& timing,
                   PlanesView displayed, PlanesView perceived) {
  if (source.empty()) throw std::invalid_argument("the source planes are empty");
  const std::string speedText = speedProblem(speed, source.width());
  if (!speedText.empty()) throw std::invalid_argument(speedText);
  if (displayed.size() != source.size() || perceived.size() != source.size()) {
    throw std::invalid_argument("the displayed and perceived planes must have the source's size");
  }
  // Written negated so that a NaN percentage fails the check and throws too.
  if (!(timing.phasePercent >= 0 && timing.phasePercent <= 100)) {
    throw std::invalid_argument("the strobe phase must be 0..100 percent");
  }
  if (!(timing.scanOutPercent >= 0 && timing.scanOutPercent <= 100)) {
    throw std::invalid_argument("the scan-out must be 0..100 percent");
  }
  if (!(timing.dutyPercent > 0 && timing.dutyPercent <= kFullDuty)) {
    throw std::invalid_argument("the duty must be over 0 and at most 100 percent");
  }
}

// The frame sequence of one row, keeping each column's last refresh as a curve: the level before
// frame 0, the level frame 0 drives and the level it ends at, which is the displayed level.
void rowCurves(ConstPlanesView source, const LevelTable& table, const LevelTable* drive, int speed,
               int p, int y, std::vector<RefreshCurve>& curves) {
  const int columns = source.width();
  // Column indices wrap modulo the width, so a motion that runs past the right edge re-enters on
  // the left.
  auto sourceAt = [&](long j) { return source.column(p, static_cast<int>(j % columns))[y]; };
  const int startLevel = sourceAt(columns - 1);
  for (int x = 0; x < columns; ++x) {
    int level = startLevel;
    int previous = startLevel;
    int driven = startLevel;
    int before = startLevel;
    // Counts down, so the last frame applied (k = 0) is the one that shows the source in place.
    // For example, with speed 3 and 10 columns, column 0 first shows source column 42 % 10 = 2.
    for (int k = kFrames - 1; k >= 0; --k) {
      const int target = sourceAt(x + static_cast<long>(k) * speed);
      // The drive level depends on the previous frame's target, not on the level the pixel
      // reached.
      driven = drive != nullptr ? drive->at(target, previous) : target;
      before = level;
      level = table.at(driven, level);
      previous = target;
    }
    curves[static_cast<std::size_t>(x)] = {static_cast<double>(before), static_cast<double>(driven),
                                           static_cast<double>(level)};
  }
}

// The mean of what is averaged over `length` columns of the stretch from `first` columns after
// its start, all in one column whose curve is given: the midpoints of kSamplesPerColumn parts.
double columnMean(const RefreshCurve& curve, double flashStart, int speed, double first,
                  double length) {
  double sum = 0;
  for (int k = 0; k < kSamplesPerColumn; ++k) {
    const double along = first + (k + 0.5) / kSamplesPerColumn * length;
    // along / speed turns columns crossed into refreshes, because the eye crosses speed columns
    // per refresh.
    sum += averagedOfLevel(curve.levelAt(shareOfRefresh(flashStart + along / speed)));
  }
  return sum / kSamplesPerColumn;
}

void integrateRow(ConstPlanesView source, const std::vector<RefreshCurve>& curves, int speed,
                  const StrobeTiming& timing, const IntegrationWidth& width, PlanesView displayed,
                  PlanesView perceived, int p, int y) {
  const int columns = source.width();
  // The flash's start in refreshes after this row's refresh began.
  const double rowOffset = static_cast<double>(y) / source.height() * timing.scanOutPercent / 100;
  // A lower row begins its refresh later, so the flash falls earlier in that row's refresh. For
  // example, with phase 30, scan-out 80 and row 50 of 100, this gives 0.3 - 0.4 = -0.1, which
  // shareOfRefresh wraps to 0.9.
  const double flashStart = timing.phasePercent / 100 - rowOffset;
  const int m = width.whole;
  for (int x = 0; x < columns; ++x) {
    displayed.column(p, x)[y] = static_cast<Level>(curves[static_cast<std::size_t>(x)].end);
    auto curveAt = [&](int r) -> const RefreshCurve& {
      return curves[static_cast<std::size_t>((x + r) % columns)];
    };
    double level;
    // With no whole column, the partial column's own mean is the average, so nothing is divided.
    if (m == 0) {
      level = levelOfAverage(columnMean(curveAt(0), flashStart, speed, 0, width.fraction));
    } else {
      double whole = 0;
      // Each whole column counts once; the partial column that follows counts by its fraction.
      for (int r = 0; r < m; ++r) whole += columnMean(curveAt(r), flashStart, speed, r, 1);
      const double sum = width.fraction == 0
                             ? whole
                             : whole + width.fraction * columnMean(curveAt(m), flashStart, speed, m,
                                                                   width.fraction);
      level = levelOfAverage(sum / width.columns);
    }
    perceived.column(p, x)[y] = static_cast<Level>(roundHalfEven(level));
  }
}

}  // namespace

void simulatePhasedMotion(ConstPlanesView source, const LevelTable& table,
                          const LevelTable* driveTable, int speed, const StrobeTiming& timing,
                          PlanesView displayed, PlanesView perceived, int threads) {
  requireTiming(source, speed, timing, displayed, perceived);
  const IntegrationWidth width = IntegrationWidth::of(speed, timing.dutyPercent);
  const int rows = source.height();
  const int chunks = PlanesView::kPlanes * rows;
  auto chunk = [&](int i) {
    // Each thread reuses one buffer across every chunk it runs.
    thread_local std::vector<RefreshCurve> curves;
    curves.resize(static_cast<std::size_t>(source.width()));
    // Chunk i is plane i / rows, row i % rows; with 480 rows, chunk 500 is plane 1, row 20.
    const int p = i / rows;
    const int y = i % rows;
    rowCurves(source, table, driveTable, speed, p, y, curves);
    integrateRow(source, curves, speed, timing, width, displayed, perceived, p, y);
  };
  WorkSharingPool::Lease sharing;
  // Only more than two threads try the machine-wide pool; otherwise, or if it is leased, the
  // shared pool is tried.
  if (threads > 2) sharing = WorkSharingPool::machine().lease();
  if (!sharing && threads > 1) sharing = WorkSharingPool::shared().lease();
  if (sharing) {
    // The calling thread counts as one of the threads, so with threads 4 and 7 helpers, 3 helpers
    // may join.
    sharing.get()->run(chunks, chunk, std::min(threads, sharing.get()->helpers() + 1) - 1);
  } else {
    for (int i = 0; i < chunks; ++i) chunk(i);
  }
}

}  // namespace tftsim
