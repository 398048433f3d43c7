#pragma once

namespace tftsim {

/// The whole numbers min..max, both included.
struct IntegerRange {
  int min;
  int max;

  constexpr bool contains(int value) const { return value >= min && value <= max; }
};

}  // namespace tftsim
