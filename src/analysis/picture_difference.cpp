/*
 * Computes how far two pictures differ by summing, in exact integers, the absolute and the squared
 * difference of each pair of levels, then dividing once to get the mean absolute difference or the
 * PSNR. The span overload does the work: it checks the lengths, then adds up the levels in blocks
 * of at most kBlock, each in 32 bits, and adds every block's totals into the 64-bit fields. The
 * planes overload checks that the sizes match and passes the planes' levels on. The two free
 * functions at the end build the sums and read one figure from them.
 */
#include "picture_difference.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>

namespace tftsim {
namespace {

// Blocks short enough that a block's sums fit in 32 bits, which the vectoriser widens to: at most
// 65,536 squares of at most 255^2 each.
constexpr std::size_t kBlock = 65536;

}  // namespace

double PictureDifference::meanAbsoluteDifference() const {
  // Both below 2^53 (kMostExactLevels): exact doubles, so one division rounds correctly.
  return static_cast<double>(absoluteSum) / static_cast<double>(count);
}

double PictureDifference::psnr() const {
  // Equal pictures have a mean square of zero, and 255^2 / 0 would be a division by zero, so
  // infinity is returned without dividing.
  if (squareSum == 0) {
    return std::numeric_limits<double>::infinity();
  }
  const double meanSquare = static_cast<double>(squareSum) / static_cast<double>(count);
  // For example, a mean square of 1 gives 10 log10(65,025), about 48.13 dB; larger differences
  // give smaller values.
  return 10 * std::log10(255.0 * 255.0 / meanSquare);
}

PictureDifference pictureDifference(std::span<const Level> a, std::span<const Level> b) {
  if (a.size() != b.size()) {
    throw std::invalid_argument("pictures of " + std::to_string(a.size()) + " and " +
                                std::to_string(b.size()) + " levels cannot be compared");
  }
  // The upper bound keeps the square sum at most 2^53, since kMostExactLevels × 65,025 ≤ 2^53, so
  // the final division works on exact doubles.
  if (a.empty() || a.size() > kMostExactLevels) {
    throw std::invalid_argument("a picture difference takes 1.." +
                                std::to_string(kMostExactLevels) + " levels, not " +
                                std::to_string(a.size()));
  }
  PictureDifference difference;
  difference.count = a.size();
  // For example, 200,000 levels run as blocks of 65,536, 65,536, 65,536 and 3,392.
  for (std::size_t start = 0; start < a.size(); start += kBlock) {
    const std::size_t end = std::min(a.size(), start + kBlock);
    // A full block's square sum is at most 65,536 × 65,025 = 4,261,478,400, which is below 2^32 =
    // 4,294,967,296, so these 32-bit totals cannot wrap.
    std::uint32_t absolute = 0;
    std::uint32_t squares = 0;
    for (std::size_t i = start; i < end; ++i) {
      // Each level is taken to int before subtracting, so a darker a gives a negative step and not
      // a wrapped one; step * step is then at most 65,025.
      const int step = int{a[i]} - int{b[i]};
      absolute += static_cast<std::uint32_t>(step < 0 ? -step : step);
      squares += static_cast<std::uint32_t>(step * step);
    }
    difference.absoluteSum += absolute;
    difference.squareSum += squares;
  }
  return difference;
}

PictureDifference pictureDifference(const PicturePlanes& a, const PicturePlanes& b) {
  if (a.size() != b.size()) {
    throw std::invalid_argument("planes of " + std::to_string(a.width()) + " x " +
                                std::to_string(a.height()) + " and " + std::to_string(b.width()) +
                                " x " + std::to_string(b.height()) + " cannot be compared");
  }
  return pictureDifference(a.levels(), b.levels());
}

double meanAbsoluteDifference(const PicturePlanes& a, const PicturePlanes& b) {
  return pictureDifference(a, b).meanAbsoluteDifference();
}

double psnr(const PicturePlanes& a, const PicturePlanes& b) {
  return pictureDifference(a, b).psnr();
}

}  // namespace tftsim
