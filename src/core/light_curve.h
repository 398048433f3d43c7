#pragma once

// The light a level gives, for the eye's integration with a display's curve. A level c gives
// E(c) = (c / 255)^G for a gamma G, or the sRGB curve; without a curve the integration is the
// root mean square of the levels, as it has always been (docs/model.md#light).
//
// A curve is one number, as the table of settings holds it: kNoGamma, kSrgbGamma (apart from
// every gamma and from its range's neighbours) or a gamma of kLowestGamma..kHighestGamma.

namespace tftsim {

inline constexpr double kNoGamma = -1;
inline constexpr double kSrgbGamma = -2;
inline constexpr double kLowestGamma = 1;
inline constexpr double kHighestGamma = 3;

/// Whether a value names a curve the model takes: none, sRGB or a gamma in range.
inline bool isGammaValue(double gamma) {
  return gamma == kNoGamma || gamma == kSrgbGamma ||
         (gamma >= kLowestGamma && gamma <= kHighestGamma);
}

/// E(level) for a curve other than none, in double.
double lightOfLevel(double gamma, int level);

/// E^-1(light) * 255 rounded to the nearest level, a tie to the even one, in double.
int levelOfLight(double gamma, double light);

}  // namespace tftsim
