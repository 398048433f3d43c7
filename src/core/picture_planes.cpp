#include "picture_planes.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>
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

namespace {

// Planes of a large picture are touched first by the run that fills them, which would otherwise
// take a page fault every 4 KiB: on a virtual machine the faults of a 4K picture's planes cost
// half as much as the run itself. In pages of 2 MiB they cost nothing to speak of. Smaller planes
// stay on the heap, where a huge page would mostly be waste.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kMappedFrom = 4 * kHugePage;

}  // namespace

void PlaneStorageRelease::operator()(Level* levels) const noexcept {
  if (mappedBytes != 0) {
    munmap(levels, mappedBytes);
  } else {
    std::free(levels);
  }
}

PicturePlanes::Storage PicturePlanes::allocate(std::size_t count) {
  if (count >= kMappedFrom) {
    const std::size_t bytes = (count + kHugePage - 1) / kHugePage * kHugePage;
    // A private anonymous mapping comes zeroed.
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    // Only a request: where the system has no huge pages to give, the planes get small ones.
    madvise(mapped, bytes, MADV_HUGEPAGE);
    return Storage(static_cast<Level*>(mapped), PlaneStorageRelease{bytes});
  }
  void* levels = std::calloc(std::max<std::size_t>(count, 1), 1);
  if (levels == nullptr) throw std::bad_alloc();
  return Storage(static_cast<Level*>(levels), PlaneStorageRelease{});
}

PicturePlanes::PicturePlanes(PlaneSize size) {
  const std::string problem = planeSizeProblem(size.width, size.height);
  if (!problem.empty()) {
    throw std::invalid_argument(problem);
  }
  size_ = size;
  levels_ = allocate(count());
}

PicturePlanes::PicturePlanes(const ColourPlanes& planes) : PicturePlanes(kWindowPlaneSize) {
  std::copy(planes.levels.begin(), planes.levels.end(), levels_.get());
}

PicturePlanes::PicturePlanes(const PicturePlanes& other)
    : size_(other.size_), levels_(other.levels_ ? allocate(other.count()) : Storage()) {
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
