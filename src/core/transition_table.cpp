#include "transition_table.h"

#include <memory>
#include <stdexcept>

#include "rounding.h"
#include "transition_table_cache.h"

namespace tftsim {

LevelTable TransitionTable;

void BuildResponseTable(const SimulationStateRecord& state, ResponseTable& response) {
  const int d = state.DarkLevel;
  if (d > 254) {
    throw std::invalid_argument("DarkLevel must be at most 254");
  }
  const float g = state.GrayCoef;
  const float tb = state.ToBlackCoef;
  const float fb = state.FromBlackCoef;
  const float fw = state.FromBlackToWhiteCoef;
  auto r = [&response](int t, int s) -> float& { return response[LevelTable::index(t, s)]; };

  response.fill(g);
  if (d <= 0) {
    return;
  }
  for (int s = 0; s <= 255; ++s) {
    r(0, s) = tb;
  }
  for (int k = 1; k <= d; ++k) {
    r(k, k) = weightedMean(k, g, d - k, tb);
  }
  for (int t = 1; t <= d; ++t) {
    r(t, 0) = weightedMean(t, fb, d - t, tb);
  }
  for (int t = d; t <= 255; ++t) {
    r(t, 0) = weightedMean(t - d, fw, 255 - t, fb);
  }
  // A dark target from a level at or above the dark range: one fraction per target, since row 0
  // holds ToBlackCoef throughout.
  for (int t = 1; t <= d; ++t) {
    for (int s = d; s <= 255; ++s) {
      r(t, s) = weightedMean(t, g, d - t, r(0, s));
    }
  }
  for (int t = d; t <= 255; ++t) {
    for (int s = 1; s <= d; ++s) {
      r(t, s) = weightedMean(s, g, d - s, r(t, 0));
    }
  }
  // Inside the dark range, the falls blend from the stored diagonal, not from the direct formula:
  // about one in eight of these singles differ from it in the last place.
  for (int m = 2; m <= d; ++m) {
    for (int t = 1; t <= m - 1; ++t) {
      r(t, m) = weightedMean(t, r(m, m), m - t, r(0, m));
    }
  }
  for (int m = 2; m <= d; ++m) {
    for (int s = 1; s <= m - 1; ++s) {
      r(m, s) = weightedMean(s, r(m, m), m - s, r(m, 0));
    }
  }
}

namespace {

// Cloned for wider vectors: the conversion is most of the build, and it vectorises.
__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"))) void convertTable(
    const ResponseTable& response, LevelTable& table) {
  for (int t = 0; t <= 255; ++t) {
    const float* fractions = &response[LevelTable::index(t, 0)];
    Level* row = &table.entries[LevelTable::index(t, 0)];
    for (int s = 0; s <= 255; ++s) {
      // (t - s) * R + s is exact in double, so the conversion is the only rounding.
      const double level = (t - s) * static_cast<double>(fractions[s]) + s;
      row[s] = static_cast<Level>(static_cast<int>(roundHalfEven(level)));
    }
  }
}

}  // namespace

void BuildTransitionTable(const SimulationStateRecord& state, LevelTable& table) {
  // 256 KiB: too large for a thread's stack. Each thread keeps one working table for its builds:
  // a fresh allocation of that size is mapped anew each time, and faulting its pages in would
  // cost more than the whole build. Every build overwrites all of it first.
  thread_local const std::unique_ptr<ResponseTable> workspace =
      std::make_unique_for_overwrite<ResponseTable>();
  BuildResponseTable(state, *workspace);
  // One thread: with the helper thread the conversion measured slower here, not faster.
  convertTable(*workspace, table);
}

void BuildTransitionTable() {
  // The copy costs about a microsecond; a build, tens.
  TransitionTable = TransitionTables().tableFor(SimulationState);
}

}  // namespace tftsim
