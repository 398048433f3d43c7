#pragma once

// How far the perceived picture is from the source once the shift of the eye's integration is
// taken out. The eye that follows the motion integrates columns x..x+speed-1 into column x, so
// the perceived picture sits about half the speed to the left of the source; the window shows it
// moved right by speed / 2 (the remainder dropped). These figures compare it so: perceived column
// x against source column (x + speed / 2) mod W, the wrapped columns included, which leaves the
// blur alone.

#include <cstddef>
#include <span>

#include "analysis/picture_difference.h"
#include "core/level.h"
#include "core/picture_planes.h"

namespace tftsim {

/// The columns the source is moved by: speed / 2, the remainder dropped, as the window shows it.
constexpr int integrationOffset(int speed) { return speed / 2; }

/// The sums of perceived against the source moved by integrationOffset(speed) columns, over
/// planes of one size. Throws std::invalid_argument for planes of two sizes, without levels or
/// for a speed below 1.
PictureDifference sourceAlignedDifference(const PicturePlanes& source,
                                          const PicturePlanes& perceived, int speed);

/// The same over pictures stored a row after another, each row `width` pixels of `channels`
/// levels side by side (as imaging libraries keep them). Throws std::invalid_argument for
/// pictures of two lengths, a length that is not whole rows, or a speed below 1.
PictureDifference sourceAlignedDifference(std::span<const Level> source,
                                          std::span<const Level> perceived, int width, int channels,
                                          int speed);

}  // namespace tftsim
