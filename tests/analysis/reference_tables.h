#pragma once

// Tables whose figures can be worked out on paper.

#include "core/transition_table.h"

namespace tftsim::test {

inline LevelTable tableOf(int (*entry)(int target, int current)) {
  LevelTable table;
  for (int t = 0; t < 256; ++t)
    for (int c = 0; c < 256; ++c) table.at(t, c) = static_cast<Level>(entry(t, c));
  return table;
}

/// Every pixel reaches its target in one frame.
inline const LevelTable& instantTable() {
  static const LevelTable table = tableOf([](int t, int) { return t; });
  return table;
}

/// Every pixel covers half the way, rounded down: it stalls one level below a higher target.
inline const LevelTable& halfwayTable() {
  static const LevelTable table = tableOf([](int t, int c) { return (t + c) / 2; });
  return table;
}

}  // namespace tftsim::test
