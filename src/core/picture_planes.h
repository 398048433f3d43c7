#pragma once

// Three planes of levels of any size, red (0), green (1) and blue (2), each `width` columns by
// `height` rows, indexed [plane][column][row] with the row running fastest, as ColourPlanes is:
// the levels of one column lie together, and planes of 200 x 100 hold the same bytes in the same
// order as ColourPlanes. Column 0 is the left edge, row 0 the top edge.
//
// A side is 1..kMaxPlaneSide and the whole at most kMaxPlanePixels pixels: an 8K frame (7680 x
// 4320) is 33 million. A size outside the limits is refused with std::invalid_argument before
// anything is allocated.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "colour_planes.h"
#include "level.h"

namespace tftsim {

inline constexpr int kMaxPlaneSide = 16384;
inline constexpr std::int64_t kMaxPlanePixels = 40'000'000;

struct PlaneSize {
  int width = ColourPlanes::kColumns;
  int height = ColourPlanes::kRows;

  std::int64_t pixels() const { return std::int64_t{width} * height; }
  bool operator==(const PlaneSize&) const = default;
};

/// The size of the window's planes, 200 x 100.
inline constexpr PlaneSize kWindowPlaneSize{ColourPlanes::kColumns, ColourPlanes::kRows};

/// Whether planes of the size are within the limits.
bool isPlaneSizeAllowed(std::int64_t width, std::int64_t height);

/// Why a size is outside the limits, in words ("the width 20000 is over 16384"); empty when it is
/// allowed.
std::string planeSizeProblem(std::int64_t width, std::int64_t height);

/// Large planes are mapped from the system in huge pages, small ones come from the heap; the
/// deleter of their storage knows which.
struct PlaneStorageRelease {
  std::size_t mappedBytes = 0;
  void operator()(Level* levels) const noexcept;
};

class PicturePlanes {
 public:
  static constexpr int kPlanes = ColourPlanes::kPlanes;

  /// No planes at all (0 x 0), until planes are assigned.
  PicturePlanes() = default;
  /// Planes of the size, every level 0. Throws std::invalid_argument for a size outside the limits.
  explicit PicturePlanes(PlaneSize size);
  /// The 200 x 100 planes' levels.
  explicit PicturePlanes(const ColourPlanes& planes);

  PicturePlanes(const PicturePlanes& other);
  PicturePlanes& operator=(const PicturePlanes& other);
  PicturePlanes(PicturePlanes&& other) noexcept = default;
  PicturePlanes& operator=(PicturePlanes&& other) noexcept = default;

  PlaneSize size() const { return size_; }
  int width() const { return size_.width; }
  int height() const { return size_.height; }
  bool empty() const { return count() == 0; }
  /// The number of levels, three a pixel.
  std::size_t count() const { return std::size_t{kPlanes} * columnsTimesRows(); }

  std::size_t index(int plane, int column, int row) const {
    return (static_cast<std::size_t>(plane) * size_.width + column) * size_.height + row;
  }
  Level& at(int plane, int column, int row) { return levels_[index(plane, column, row)]; }
  Level at(int plane, int column, int row) const { return levels_[index(plane, column, row)]; }
  /// The levels of one column, top to bottom.
  Level* column(int plane, int column) { return &levels_[index(plane, column, 0)]; }
  const Level* column(int plane, int column) const { return &levels_[index(plane, column, 0)]; }

  std::span<Level> levels() { return {levels_.get(), count()}; }
  std::span<const Level> levels() const { return {levels_.get(), count()}; }

  /// The levels as ColourPlanes; the planes must be 200 x 100 (std::invalid_argument otherwise).
  ColourPlanes toColourPlanes() const;

  bool operator==(const PicturePlanes& other) const;

 private:
  std::size_t columnsTimesRows() const {
    return static_cast<std::size_t>(size_.width) * static_cast<std::size_t>(size_.height);
  }

  using Storage = std::unique_ptr<Level[], PlaneStorageRelease>;
  /// Storage for `count` levels, every one 0.
  static Storage allocate(std::size_t count);

  PlaneSize size_{0, 0};
  Storage levels_;
};

}  // namespace tftsim
