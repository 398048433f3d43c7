#pragma once

// How far one picture is from another, level by level over every pixel and channel: the mean
// absolute difference (in levels) and the peak signal-to-noise ratio (in dB, against a peak of
// 255). Both come from exact integer sums, the sum of |a - b| and the sum of (a - b)^2, and each
// is the correctly rounded double of its quotient: the same as the mean in doubles, whose partial
// sums of whole numbers below 2^53 are exact too. The order of the levels does not matter, only
// that both pictures have theirs in the same order.

#include <cstdint>
#include <span>

#include "core/level.h"
#include "core/picture_planes.h"

namespace tftsim {

struct PictureDifference {
  std::uint64_t absoluteSum = 0;  // the sum of |a - b|
  std::uint64_t squareSum = 0;    // the sum of (a - b)^2
  std::uint64_t count = 0;        // the levels compared, three a pixel

  /// The mean of |a - b|, in levels.
  double meanAbsoluteDifference() const;
  /// 10 log10(255^2 / mean of (a - b)^2), in dB; +infinity for equal pictures.
  double psnr() const;
};

/// The sums over two runs of levels of one length, at least one level and at most
/// kMostExactLevels. Throws std::invalid_argument otherwise.
PictureDifference pictureDifference(std::span<const Level> a, std::span<const Level> b);
/// The sums over two sets of planes of one size. Throws std::invalid_argument for planes of two
/// sizes or without levels.
PictureDifference pictureDifference(const PicturePlanes& a, const PicturePlanes& b);

/// pictureDifference(a, b).meanAbsoluteDifference().
double meanAbsoluteDifference(const PicturePlanes& a, const PicturePlanes& b);
/// pictureDifference(a, b).psnr().
double psnr(const PicturePlanes& a, const PicturePlanes& b);

/// The most levels whose sums of squares stay below 2^53, where their quotient by the count is
/// still the quotient of two exact doubles: 2^53 / 255^2.
inline constexpr std::uint64_t kMostExactLevels = (std::uint64_t{1} << 53) / (255 * 255);

}  // namespace tftsim
