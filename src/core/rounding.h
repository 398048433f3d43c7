#pragma once

// Conversions of reals that the model defines (docs/model.md#numbers-and-rounding): to the
// nearest integer with exact halves going to
// the even neighbour, and to singles rounded as an extended-precision evaluation rounds them.
// std::round and std::lround send halves away from zero, which the model does not allow.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tftsim {

/// Nearest integer, halves to even, for |value| < 2^51. Adding 1.5 * 2^52 leaves no fraction bits,
/// so the addition itself rounds in the default (nearest-even) mode; it vectorises, unlike the
/// library call nearbyint on baseline x86-64. Needs strict IEEE arithmetic (no -ffast-math).
inline double roundHalfEven(double value) {
  constexpr double kShift = 6755399441055744.0;  // 1.5 * 2^52
  return (value + kShift) - kShift;
}

/// True when a double lies exactly halfway between two neighbouring normal singles.
inline bool isSingleMidpoint(double value) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  // A double has 29 more significand bits than a single; a midpoint has them as 1 then 28 zeros.
  return (bits & ((std::uint64_t{1} << 29) - 1)) == (std::uint64_t{1} << 28);
}

/// Whether a double quotient may round to another single than the extended one would: on a
/// single's midpoint, or among the singles below the normal range.
inline bool needsExtendedQuotient(double quotient) {
  // Bitwise, not short-circuit, so that loops of it vectorise.
  return isSingleMidpoint(quotient) |
         ((quotient < static_cast<double>(std::numeric_limits<float>::min())) & (quotient > 0));
}

/// numerator / divisor stored as the single nearest its exact value, a tie to even, for a
/// positive numerator that is exact in double and a divisor of 1..2^28 with a normal quotient. The
/// double quotient rounds to that single unless it falls on a single's midpoint; a midpoint has 25
/// significant bits, so its product with the divisor is exact and says on which side of it the
/// exact quotient lies.
inline float nearestSingleOfQuotient(double numerator, int divisor) {
  const double quotient = numerator / divisor;
  const float nearest = static_cast<float>(quotient);
  if (!isSingleMidpoint(quotient)) {
    return nearest;
  }
  const double product = quotient * divisor;
  if (product == numerator) {
    return nearest;  // the exact quotient is the midpoint: the even neighbour
  }
  const bool above = product < numerator;  // the exact quotient lies above the midpoint
  if (above == (static_cast<double>(nearest) > quotient)) {
    return nearest;
  }
  return std::nextafter(nearest, above ? std::numeric_limits<float>::infinity() : 0.0f);
}

/// (a * x + b * y) / (a + b) stored as a single, with a and b non-negative and a + b > 0, exactly
/// the single nearest the exact quotient, a tie to even. The products and their sum are exact in
/// double; a double quotient rounds to that single unless it falls on a single's midpoint, where
/// the double rounding could differ (nearestSingleOfQuotient decides it exactly), or among the
/// singles below the normal range (formed in extended; the model's coefficients never go there).
inline float weightedMean(int a, float x, int b, float y) {
  const double numerator = a * static_cast<double>(x) + b * static_cast<double>(y);
  const double quotient = numerator / (a + b);
  if (!needsExtendedQuotient(quotient)) {
    return static_cast<float>(quotient);
  }
  if (isSingleMidpoint(quotient)) {
    return nearestSingleOfQuotient(numerator, a + b);
  }
  const long double exact = a * static_cast<long double>(x) + b * static_cast<long double>(y);
  return static_cast<float>(exact / (a + b));
}

/// The root mean square of a window of `speed` displayed levels whose squares sum to `sumOfSquares`
/// (at most 10 * 255 * 255), rounded with halves to the even neighbour: the perceived level.
///
/// The model takes the root in double precision; singles give the same level for every possible
/// sum and speed (the tests check all of them), and run four times as fast. No root comes within
/// 0.00005 of a half unless it is one, and an exact half, (2n + 1)^2 / 4, is a single's exact
/// quotient whose root is exact, so it still rounds to even.
inline int perceivedLevel(std::int32_t sumOfSquares, float speed) {
  constexpr float kShift = 12582912.0f;  // 1.5 * 2^23: as in roundHalfEven, for singles
  const float root = std::sqrt(static_cast<float>(sumOfSquares) / speed);
  return static_cast<int>((root + kShift) - kShift);
}

/// The same level computed in double precision, as the model defines it
/// (docs/model.md#the-motion-integration).
inline int perceivedLevelInDouble(std::int32_t sumOfSquares, int speed) {
  return static_cast<int>(roundHalfEven(std::sqrt(static_cast<double>(sumOfSquares) / speed)));
}

/// The perceived level over a fractional width of w columns, as defined in double
/// (docs/model.md#the-backlight-duty): the squares of
/// the whole columns, a share f of the next one's square, the root of their sum over w, rounded
/// with halves to the even neighbour.
inline int fractionalLevelInDouble(std::int32_t wholeSquares, std::int32_t nextSquare, double share,
                                   double columns) {
  const double squares = wholeSquares + share * nextSquare;
  return static_cast<int>(roundHalfEven(std::sqrt(squares / columns)));
}

}  // namespace tftsim
