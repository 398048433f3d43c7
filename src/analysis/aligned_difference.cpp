/*
 * Compares a perceived picture with its source by matching perceived column x against source
 * column (x + shift) mod width, with the shift set by integrationOffset(speed). Both overloads
 * check their input and reduce the shift modulo the width. They then hand each run of levels to
 * addShifted, which splits the run into two pairs of spans and folds the pictureDifference of each
 * pair into one total through add.
 */
#include "aligned_difference.h"

#include <stdexcept>
#include <string>

namespace tftsim {
namespace {

// The sums and counts just add, so a total built from several pairs of spans equals one difference
// over all their levels.
void add(PictureDifference& total, const PictureDifference& part) {
  total.absoluteSum += part.absoluteSum;
  total.squareSum += part.squareSum;
  total.count += part.count;
}

// The shift within one run of `columns` columns of `levelsPerColumn` levels each: the first
// columns - shift against the source's last, then the rest against its first.
void addShifted(PictureDifference& total, std::span<const Level> source,
                std::span<const Level> perceived, std::size_t columns, std::size_t shift,
                std::size_t levelsPerColumn) {
  // With 5 columns, shift 2 and one level a column, kept is 3, so perceived columns 0..2 meet
  // source 2..4. Wrapped is 2, so perceived 3..4 meet source 0..1, and every perceived column x
  // meets source (x + 2) mod 5.
  const std::size_t kept = (columns - shift) * levelsPerColumn;
  const std::size_t wrapped = shift * levelsPerColumn;
  add(total, pictureDifference(source.subspan(wrapped, kept), perceived.first(kept)));
  // A shift of 0 leaves no wrapped columns, and the second pair of spans is skipped rather than
  // compared empty.
  if (wrapped > 0) {
    add(total, pictureDifference(source.first(wrapped), perceived.subspan(kept, wrapped)));
  }
}

// Both overloads refuse a speed below 1 before looking at any sizes.
void requireSpeed(int speed) {
  if (speed < 1) {
    throw std::invalid_argument("an aligned difference takes a speed of at least 1, not " +
                                std::to_string(speed));
  }
}

}  // namespace

PictureDifference sourceAlignedDifference(const PicturePlanes& source,
                                          const PicturePlanes& perceived, int speed) {
  requireSpeed(speed);
  if (source.size() != perceived.size()) {
    throw std::invalid_argument("planes of " + std::to_string(source.width()) + " x " +
                                std::to_string(source.height()) + " and " +
                                std::to_string(perceived.width()) + " x " +
                                std::to_string(perceived.height()) + " cannot be compared");
  }
  // The sizes already match, so this refuses a pair of planes that both hold no levels.
  if (source.empty()) {
    throw std::invalid_argument("planes without levels cannot be compared");
  }
  // A plane's columns lie one after another, each its rows: a shift of whole columns is two
  // runs of each plane.
  const auto columns = static_cast<std::size_t>(source.width());
  const auto rows = static_cast<std::size_t>(source.height());
  // The modulo keeps the shift below the width: speed 7 on planes 2 columns wide gives an offset
  // of 3, and 3 % 2 = 1 column.
  const std::size_t shift = static_cast<std::size_t>(integrationOffset(speed)) % columns;
  const std::size_t planeLevels = columns * rows;
  PictureDifference total;
  for (int plane = 0; plane < PicturePlanes::kPlanes; ++plane) {
    // Each plane is planeLevels long and ordered by column, so one column is `rows` levels, passed
    // as levelsPerColumn.
    const std::size_t start = static_cast<std::size_t>(plane) * planeLevels;
    addShifted(total, source.levels().subspan(start, planeLevels),
               perceived.levels().subspan(start, planeLevels), columns, shift, rows);
  }
  return total;
}

PictureDifference sourceAlignedDifference(std::span<const Level> source,
                                          std::span<const Level> perceived, int width, int channels,
                                          int speed) {
  requireSpeed(speed);
  if (width < 1 || channels < 1) {
    throw std::invalid_argument("an aligned difference takes rows of at least one level");
  }
  const std::size_t rowLevels = static_cast<std::size_t>(width) * channels;
  // A row of 4 pixels of 3 channels is 12 levels: 36 levels make three rows, while 30 is refused
  // as not whole rows.
  if (source.size() != perceived.size() || source.empty() || source.size() % rowLevels != 0) {
    throw std::invalid_argument("pictures of " + std::to_string(source.size()) + " and " +
                                std::to_string(perceived.size()) + " levels in rows of " +
                                std::to_string(rowLevels) + " cannot be compared");
  }
  // Here a column is one pixel of `channels` levels and each row is its own run, so the shift
  // wraps within a row, never across rows.
  const std::size_t shift =
      static_cast<std::size_t>(integrationOffset(speed)) % static_cast<std::size_t>(width);
  PictureDifference total;
  for (std::size_t start = 0; start < source.size(); start += rowLevels) {
    addShifted(total, source.subspan(start, rowLevels), perceived.subspan(start, rowLevels),
               static_cast<std::size_t>(width), shift, static_cast<std::size_t>(channels));
  }
  return total;
}

}  // namespace tftsim
