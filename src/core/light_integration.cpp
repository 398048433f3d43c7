/*
 * Averages light over the integration width, wrapping around the columns, and turns each mean back
 * into a level through the inverse curve. The width comes from IntegrationWidth; the curve's two
 * directions come from light_curve.
 */
#include "light_integration.h"

#include <array>
#include <cstring>
#include <stdexcept>

#include "integration_width.h"
#include "light_curve.h"

namespace tftsim {

void integrateLight(ConstPlanesView displayed, int speed, double dutyPercent, double gamma,
                    PlanesView perceived) {
  // kNoGamma passes isGammaValue, so it is refused on its own here.
  if (gamma == kNoGamma || !isGammaValue(gamma)) {
    throw std::invalid_argument("the integration in light needs a gamma of 1..3 or srgb");
  }
  if (displayed.size() != perceived.size()) {
    throw std::invalid_argument("the displayed and perceived planes must have one size");
  }
  const IntegrationWidth width = IntegrationWidth::of(speed, dutyPercent);
  const int columns = displayed.width();
  const auto rows = static_cast<std::size_t>(displayed.height());
  // Under one whole column, each column is copied unchanged.
  if (width.whole == 0) {
    for (int p = 0; p < PlanesView::kPlanes; ++p) {
      for (int x = 0; x < columns; ++x) {
        std::memcpy(perceived.column(p, x), displayed.column(p, x), rows);
      }
    }
    return;
  }
  // The 256 lights are computed once per call, not once per pixel.
  std::array<double, 256> light{};
  for (int c = 0; c < 256; ++c) light[c] = lightOfLevel(gamma, c);
  // Each window summed afresh, in order: every pixel's mean is the defined one, not a running
  // sum's.
  for (int p = 0; p < PlanesView::kPlanes; ++p) {
    for (int x = 0; x < columns; ++x) {
      Level* out = perceived.column(p, x);
      for (std::size_t y = 0; y < rows; ++y) {
        double sum = 0;
        for (int k = 0; k < width.whole; ++k) {
          sum += light[displayed.column(p, (x + k) % columns)[y]];
        }
        // Speed 5 at 50 percent: columns x and x+1 weigh 1, and x+2 weighs 0.5.
        sum += width.fraction * light[displayed.column(p, (x + width.whole) % columns)[y]];
        // The weights add up to the width, so the mean lies in 0..1 and the level in 0..255.
        out[y] = static_cast<Level>(levelOfLight(gamma, sum / width.columns));
      }
    }
  }
}

}  // namespace tftsim
