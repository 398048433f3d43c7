/*
 * Checks each kind of threshold's range when it is made, and gives a step's low and high
 * fractions: over 100 for a percentage, over the span for a tolerance in levels.
 */
#include "threshold.h"

namespace tftsim {

Threshold Threshold::percent(double percent) {
  // Written negated so that a NaN percentage is refused as well.
  if (!(percent > 0 && percent < 50)) {
    throw std::invalid_argument("a threshold percentage must lie between 0 and 50");
  }
  return Threshold(Kind::Percent, percent);
}

Threshold Threshold::levels(int levels) {
  if (levels < 1 || levels > 25) {
    throw std::invalid_argument("a tolerance must be 1..25 levels");
  }
  return Threshold(Kind::Levels, levels);
}

Fraction Threshold::low(int span) const {
  if (kind_ == Kind::Percent) {
    return {value_, 100};
  }
  return {value_, static_cast<double>(span)};
}

Fraction Threshold::high(int span) const {
  if (kind_ == Kind::Percent) {
    return {100 - value_, 100};
  }
  return {span - value_, static_cast<double>(span)};
}

}  // namespace tftsim
