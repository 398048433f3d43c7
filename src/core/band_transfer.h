#pragma once

// A run whose source and results are held elsewhere than in planes, such as a Python program's
// arrays of packed pixels: the run takes the source a band of rows at a time and hands back each
// band's results, on the thread that runs the band, while the band's planes are in its cache. No
// planes of the picture's size are made, and nothing moves the whole picture before or after.

#include <functional>

#include "planes_view.h"

namespace tftsim {

struct BandTransfer {
  /// Fills `source`, planes of the picture's width and `rows` rows, with rows [row, row + rows)
  /// of every plane of the source.
  std::function<void(int row, int rows, PlanesView source)> load;
  /// Takes rows [row, row + rows) of every plane of the results.
  std::function<void(int row, int rows, ConstPlanesView displayed, ConstPlanesView perceived)>
      store;
};

}  // namespace tftsim
