#pragma once

// A picture with what a photograph has, for the benchmarks of reading and writing picture files.

#include <random>

#include "core/picture_planes.h"

namespace tftsim {

/// Smooth gradients, edges, and grain that deflate cannot take away, so that decoding and
/// encoding cost what they cost for real pictures.
inline PicturePlanes photographLike(PlaneSize size) {
  PicturePlanes planes(size);
  std::mt19937 random(8);
  for (int p = 0; p < PicturePlanes::kPlanes; ++p) {
    for (int x = 0; x < size.width; ++x) {
      Level* column = planes.column(p, x);
      for (int y = 0; y < size.height; ++y) {
        const int smooth = (x * (3 + p) / 97 + y * (5 - p) / 61) % 200;
        const int edge = ((x / 480 + y / 270) % 2) * 40;
        column[y] = static_cast<Level>(smooth + edge + static_cast<int>(random() % 9));
      }
    }
  }
  return planes;
}

}  // namespace tftsim
