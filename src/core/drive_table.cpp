#include "drive_table.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace tftsim {
namespace {

// n / d rounded to the nearest integer, an exact half to the even one, for d > 0.
int roundedQuotient(int n, int d) {
  int quotient = n / d;  // towards zero
  int remainder = n % d;
  if (remainder < 0) {  // floor division, so that the remainder is 0..d-1
    --quotient;
    remainder += d;
  }
  if (2 * remainder > d || (2 * remainder == d && quotient % 2 != 0)) {
    ++quotient;
  }
  return quotient;
}

}  // namespace

int driveLevel(int overdrivePercent, int target, int previous) {
  if (!kOverdriveRange.contains(overdrivePercent)) {
    throw std::invalid_argument("the overdrive must be 0..400 percent");
  }
  const int drive = target + roundedQuotient(overdrivePercent * (target - previous), 100);
  return std::clamp(drive, 0, 255);
}

LevelTable driveTableFor(int overdrivePercent) {
  LevelTable table;
  for (int target = 0; target <= 255; ++target) {
    for (int previous = 0; previous <= 255; ++previous) {
      table.at(target, previous) =
          static_cast<Level>(driveLevel(overdrivePercent, target, previous));
    }
  }
  return table;
}

LevelTable firstFrameTableFor(const LevelTable& transition, const LevelTable& drive) {
  LevelTable table;
  for (int target = 0; target <= 255; ++target) {
    for (int shown = 0; shown <= 255; ++shown) {
      table.at(target, shown) = transition.at(drive.at(target, shown), shown);
    }
  }
  return table;
}

}  // namespace tftsim
