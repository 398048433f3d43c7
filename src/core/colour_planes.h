#pragma once

// Three planes of levels, red (0), green (1) and blue (2), each 200 columns by 100 rows, indexed
// [plane][column][row] with the row running fastest: the 100 levels of one column lie together.
// Column 0 is the left edge, row 0 the top edge.

#include <array>
#include <cstddef>

#include "level.h"

namespace tftsim {

struct ColourPlanes {
  static constexpr int kPlanes = 3;
  static constexpr int kColumns = 200;
  static constexpr int kRows = 100;
  static constexpr std::size_t kSize = std::size_t{kPlanes} * kColumns * kRows;

  static constexpr std::size_t index(int plane, int column, int row) {
    return (static_cast<std::size_t>(plane) * kColumns + column) * kRows + row;
  }

  Level& at(int plane, int column, int row) { return levels[index(plane, column, row)]; }
  Level at(int plane, int column, int row) const { return levels[index(plane, column, row)]; }
  /// The 100 levels of one column, top to bottom.
  Level* column(int plane, int column) { return &levels[index(plane, column, 0)]; }
  const Level* column(int plane, int column) const { return &levels[index(plane, column, 0)]; }

  bool operator==(const ColourPlanes&) const = default;

  std::array<Level, kSize> levels{};
};

/// The program-wide planes: the source picture and the two results of the motion simulation.
extern ColourPlanes SourcePlanes;
extern ColourPlanes DisplayedPlanes;
extern ColourPlanes PerceivedPlanes;

}  // namespace tftsim
