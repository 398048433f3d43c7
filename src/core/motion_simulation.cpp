#include "motion_simulation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "rounding.h"
#include "simulation_state.h"
#include "two_way_split.h"

namespace tftsim {
namespace {

constexpr int kFrames = 15;
constexpr int kColumns = ColourPlanes::kColumns;
constexpr int kRows = ColourPlanes::kRows;

constexpr int wrapColumn(int j) { return j % kColumns; }

// The frame loop runs outside the row loop: the rows of a column are independent table chains, so
// their look-ups overlap instead of waiting on each other frame after frame.
void runFrames(const ColourPlanes& source, const LevelTable& table, int speed,
               ColourPlanes& displayed, int firstRow, int endRow) {
  const int rows = endRow - firstRow;
  const Level* entries = table.entries.data();
  for (int p = 0; p < ColourPlanes::kPlanes; ++p) {
    const Level* start = source.column(p, kColumns - 1) + firstRow;
    for (int x = 0; x < kColumns; ++x) {
      Level level[kRows];
      std::copy_n(start, rows, level);
      for (int k = kFrames - 1; k >= 0; --k) {
        const Level* target = source.column(p, wrapColumn(x + k * speed)) + firstRow;
        for (int y = 0; y < rows; ++y) {
          level[y] = entries[LevelTable::index(target[y], level[y])];
        }
      }
      std::copy_n(level, rows, displayed.column(p, x) + firstRow);
    }
  }
}

void integrateMotion(const ColourPlanes& displayed, int speed, ColourPlanes& perceived,
                     int firstRow, int endRow) {
  const int rows = endRow - firstRow;
  for (int p = 0; p < ColourPlanes::kPlanes; ++p) {
    for (int x = 0; x < kColumns; ++x) {
      // At most 10 * 255 * 255: exact in any integer or double accumulator.
      std::int32_t sum[kRows] = {};
      for (int k = speed - 1; k >= 0; --k) {
        const Level* column = displayed.column(p, wrapColumn(x + k)) + firstRow;
        for (int y = 0; y < rows; ++y) {
          sum[y] += column[y] * column[y];
        }
      }
      Level* out = perceived.column(p, x) + firstRow;
      for (int y = 0; y < rows; ++y) {
        // Exact halves occur (speeds 4 and 8) and go to the even neighbour; otherwise no root
        // comes near enough to a half for double precision to matter.
        const double root = std::sqrt(static_cast<double>(sum[y]) / speed);
        out[y] = static_cast<Level>(static_cast<int>(roundHalfEven(root)));
      }
    }
  }
}

}  // namespace

void SimulateMotionRows(const ColourPlanes& source, const LevelTable& table, int speed,
                        ColourPlanes& displayed, ColourPlanes& perceived, int firstRow,
                        int endRow) {
  runFrames(source, table, speed, displayed, firstRow, endRow);
  integrateMotion(displayed, speed, perceived, firstRow, endRow);
}

void SimulateMotion(const ColourPlanes& source, const LevelTable& table, int speed,
                    ColourPlanes& displayed, ColourPlanes& perceived) {
  constexpr int kHalf = kRows / 2;
  TwoWaySplit::shared().run([&](int half) {
    SimulateMotionRows(source, table, speed, displayed, perceived, half == 0 ? 0 : kHalf,
                       half == 0 ? kHalf : kRows);
  });
}

void SimulateMotion() {
  SimulateMotion(SourcePlanes, TransitionTable, SimulationState.Speed, DisplayedPlanes,
                 PerceivedPlanes);
}

}  // namespace tftsim
