#pragma once

// Three planes of levels held elsewhere, seen through one type: the window's fixed 200 x 100
// planes and planes of any size hold their levels in the same order ([plane][column][row], the
// row running fastest), so the model runs on this view of either, and a kernel is written once.

#include <cstddef>
#include <type_traits>

#include "colour_planes.h"
#include "level.h"
#include "picture_planes.h"

namespace tftsim {

template <typename L>
class PlanesViewOf {
 public:
  static constexpr int kPlanes = ColourPlanes::kPlanes;

  PlanesViewOf(L* levels, PlaneSize size) : levels_(levels), size_(size) {}
  /// The window's planes, and planes of any size; a view of const levels takes const planes too.
  PlanesViewOf(std::conditional_t<std::is_const_v<L>, const ColourPlanes, ColourPlanes>& planes)
      : levels_(planes.levels.data()), size_(kWindowPlaneSize) {}
  PlanesViewOf(std::conditional_t<std::is_const_v<L>, const PicturePlanes, PicturePlanes>& planes)
      : levels_(planes.levels().data()), size_(planes.size()) {}
  operator PlanesViewOf<const Level>() const requires(!std::is_const_v<L>) {
    return {levels_, size_};
  }

  PlaneSize size() const { return size_; }
  int width() const { return size_.width; }
  int height() const { return size_.height; }
  bool empty() const { return size_.pixels() == 0; }
  std::size_t count() const {
    return std::size_t{kPlanes} * static_cast<std::size_t>(size_.pixels());
  }
  L* data() const { return levels_; }
  /// The levels of one column, top to bottom.
  L* column(int plane, int column) const {
    return levels_ + (static_cast<std::size_t>(plane) * size_.width + column) *
                         static_cast<std::size_t>(size_.height);
  }

 private:
  L* levels_;
  PlaneSize size_;
};

using PlanesView = PlanesViewOf<Level>;
using ConstPlanesView = PlanesViewOf<const Level>;

}  // namespace tftsim
