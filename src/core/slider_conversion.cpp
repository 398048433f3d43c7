#include "slider_conversion.h"

#include <cmath>

namespace tftsim {

float responseFromPosition(int position, IntegerRange range) {
  // An extended quotient stored as a single, as the model defines it
  // (docs/model.md#gray-gray-and-black-gray); a double quotient could
  // round twice.
  return static_cast<float>(static_cast<long double>(range.max + range.min - position) / range.max);
}

int positionFromResponse(float response, IntegerRange range) {
  // Both the product and the difference are exact in extended precision; nearbyint rounds halves
  // to even in the default rounding mode (13 - 11 * 0.5 = 7.5 must give 8).
  const long double value = static_cast<long double>(range.max + range.min) -
                            range.max * static_cast<long double>(response);
  return static_cast<int>(std::nearbyint(value));
}

}  // namespace tftsim
