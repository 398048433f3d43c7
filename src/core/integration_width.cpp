/*
 * Derives the eye's integration width from speed and duty.
 */
#include "integration_width.h"

#include <cmath>
#include <stdexcept>

namespace tftsim {

IntegrationWidth IntegrationWidth::of(int speed, double dutyPercent) {
  // The negated form also refuses a NaN duty.
  if (!(dutyPercent > 0 && dutyPercent <= kFullDuty)) {
    throw std::invalid_argument("the duty must be over 0 and at most 100 percent");
  }
  // Speed 5 at 50 percent: 2.5 columns, whole 2, fraction 0.5.
  const double columns = speed * dutyPercent / kFullDuty;
  const double whole = std::floor(columns);
  return {columns, static_cast<int>(whole), columns - whole};
}

}  // namespace tftsim
