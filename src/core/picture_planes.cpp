#include "picture_planes.h"

#include <algorithm>
#include <stdexcept>

namespace tftsim {

bool isPlaneSizeAllowed(std::int64_t width, std::int64_t height) {
  return planeSizeProblem(width, height).empty();
}

std::string planeSizeProblem(std::int64_t width, std::int64_t height) {
  const std::string side = std::to_string(kMaxPlaneSide);
  if (width < 1 || width > kMaxPlaneSide) {
    return "the width must be 1.." + side + ", not " + std::to_string(width);
  }
  if (height < 1 || height > kMaxPlaneSide) {
    return "the height must be 1.." + side + ", not " + std::to_string(height);
  }
  if (width * height > kMaxPlanePixels) {
    return std::to_string(width) + " x " + std::to_string(height) + " is " +
           std::to_string(width * height) + " pixels, over the 40,000,000 the model takes";
  }
  return {};
}

PicturePlanes::PicturePlanes(PlaneSize size) {
  const std::string problem = planeSizeProblem(size.width, size.height);
  if (!problem.empty()) {
    throw std::invalid_argument(problem);
  }
  size_ = size;
  levels_ = std::make_unique<Level[]>(count());  // zeroed
}

PicturePlanes::PicturePlanes(const ColourPlanes& planes) : PicturePlanes(kWindowPlaneSize) {
  std::copy(planes.levels.begin(), planes.levels.end(), levels_.get());
}

PicturePlanes::PicturePlanes(const PicturePlanes& other)
    : size_(other.size_),
      levels_(other.levels_ ? std::make_unique_for_overwrite<Level[]>(other.count()) : nullptr) {
  std::copy_n(other.levels_.get(), other.count(), levels_.get());
}

PicturePlanes& PicturePlanes::operator=(const PicturePlanes& other) {
  if (this != &other) {
    PicturePlanes copy(other);
    *this = std::move(copy);
  }
  return *this;
}

ColourPlanes PicturePlanes::toColourPlanes() const {
  if (size_ != kWindowPlaneSize) {
    throw std::invalid_argument("the planes are " + std::to_string(size_.width) + " x " +
                                std::to_string(size_.height) + ", not 200 x 100");
  }
  ColourPlanes planes;
  std::copy_n(levels_.get(), planes.levels.size(), planes.levels.begin());
  return planes;
}

bool PicturePlanes::operator==(const PicturePlanes& other) const {
  const auto mine = levels();
  const auto theirs = other.levels();
  return size_ == other.size_ && std::equal(mine.begin(), mine.end(), theirs.begin(), theirs.end());
}

}  // namespace tftsim
