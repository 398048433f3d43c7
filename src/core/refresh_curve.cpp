/*
 * Evaluates the header's within-refresh level curve, settling its clamped and degenerate cases
 * before the power.
 */
#include "refresh_curve.h"

#include <cmath>

namespace tftsim {

double RefreshCurve::levelAt(double share) const {
  // With start == drive the ratio below would divide by zero.
  if (share <= 0 || start == drive) return start;
  if (share >= 1) return end;
  const double ratio = (end - drive) / (start - drive);
  if (ratio == 0) return drive;
  return drive + (start - drive) * std::pow(ratio, share);
}

}  // namespace tftsim
