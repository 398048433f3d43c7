#include "motion_simulation.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "rounding.h"
#include "simulation_state.h"
#include "two_way_split.h"

namespace tftsim {
namespace {

constexpr int kFrames = 15;
constexpr int kColumns = ColourPlanes::kColumns;
constexpr int kRows = ColourPlanes::kRows;

constexpr int wrapColumn(int j) { return j % kColumns; }

// A column's rows are independent table chains. A block of rows keeps its levels in registers
// through all fifteen frames, so the chains' look-ups overlap instead of waiting on each other,
// and each frame reads the block's targets with one load.
template <typename Word>
void runBlock(const Level* entries, const Level* start, const Level* const* targets, Level* out) {
  constexpr int kBlock = sizeof(Word);
  unsigned level[kBlock];
#pragma GCC unroll 8
  for (int i = 0; i < kBlock; ++i) level[i] = start[i];
  for (int k = kFrames - 1; k >= 0; --k) {
    Word word;
    std::memcpy(&word, targets[k], sizeof word);
    const std::uint64_t bytes = word;
#pragma GCC unroll 8
    for (int i = 0; i < kBlock; ++i) {
      // Target byte i moved into bits 8..15: the target-major index of the entry.
      const unsigned targetHigh =
          static_cast<unsigned>(i == 0 ? bytes << 8 : bytes >> (8 * (i - 1))) & 0xFF00u;
      level[i] = entries[targetHigh | level[i]];
    }
  }
#pragma GCC unroll 8
  for (int i = 0; i < kBlock; ++i) out[i] = static_cast<Level>(level[i]);
}

void runFrames(const ColourPlanes& source, const LevelTable& table, int speed,
               ColourPlanes& displayed, int firstRow, int endRow) {
  const Level* entries = table.entries.data();
  for (int p = 0; p < ColourPlanes::kPlanes; ++p) {
    const Level* start = source.column(p, kColumns - 1);
    for (int x = 0; x < kColumns; ++x) {
      const Level* columns[kFrames];
      for (int k = 0; k < kFrames; ++k) {
        columns[k] = source.column(p, wrapColumn(x + k * speed));
      }
      Level* out = displayed.column(p, x);
      int y = firstRow;
      const Level* targets[kFrames];
      auto blockAt = [&](int row) {
        for (int k = 0; k < kFrames; ++k) targets[k] = columns[k] + row;
      };
      for (; y + 8 <= endRow; y += 8) {
        blockAt(y);
        runBlock<std::uint64_t>(entries, start + y, targets, out + y);
      }
      for (; y + 4 <= endRow; y += 4) {
        blockAt(y);
        runBlock<std::uint32_t>(entries, start + y, targets, out + y);
      }
      for (; y < endRow; ++y) {
        blockAt(y);
        runBlock<std::uint8_t>(entries, start + y, targets, out + y);
      }
    }
  }
}

// A window of `speed` columns slides right one column at a time: its sum of squares gains the
// column that enters and loses the one that leaves. Integers, so every sum is exact. Cloned for
// wider vectors, like the table's conversion.
__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"))) void integrateMotion(
    const ColourPlanes& displayed, int speed, ColourPlanes& perceived, int firstRow, int endRow) {
  const int rows = endRow - firstRow;
  const float divisor = static_cast<float>(speed);
  for (int p = 0; p < ColourPlanes::kPlanes; ++p) {
    std::int32_t sum[kRows] = {};
    for (int k = 0; k < speed; ++k) {
      const Level* column = displayed.column(p, wrapColumn(k)) + firstRow;
      for (int y = 0; y < rows; ++y) sum[y] += column[y] * column[y];
    }
    for (int x = 0; x < kColumns; ++x) {
      Level* out = perceived.column(p, x) + firstRow;
      for (int y = 0; y < rows; ++y) {
        out[y] = static_cast<Level>(perceivedLevel(sum[y], divisor));
      }
      const Level* leaving = displayed.column(p, x) + firstRow;
      const Level* entering = displayed.column(p, wrapColumn(x + speed)) + firstRow;
      for (int y = 0; y < rows; ++y) {
        sum[y] += entering[y] * entering[y] - leaving[y] * leaving[y];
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
  if (speed < 1 || speed > 10) {
    // Outside 1..10 the wrap and the integration are not defined (0 would divide by zero).
    throw std::invalid_argument("Speed must be 1..10");
  }
  // Rows 0..51 and 52..99: both halves run in whole blocks of eight and four rows.
  constexpr int kHalf = 52;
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
