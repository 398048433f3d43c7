#pragma once

// The two fractions of a step between which a response time or an edge width is measured.
//
// A percentage P (0 < P < 50) gives low = P / 100 and high = 1 - P / 100, whatever the step. A
// tolerance of N levels (1 <= N <= 25) gives low = N / span and high = 1 - N / span for a step of
// `span` levels (|to - from|, at least 51 between the report's levels, so both lie in 0..1 and
// low <= high). Whether a progress reaches a fraction is decided exactly, so that a transition
// that ends exactly N levels short of its target does count as within N levels.

#include <stdexcept>

namespace tftsim {

/// A fraction numerator / denominator of a step, 0 < fraction < 1.
struct Fraction {
  double numerator;
  double denominator;

  double value() const { return numerator / denominator; }
  /// 1 - value(), without the cancellation of subtracting.
  double remainder() const { return (denominator - numerator) / denominator; }
  /// Whether `progress` levels of a step of `span` levels reach the fraction. Exact for whole
  /// tolerances and for percentages that are binary fractions (10, 2.5, 20): the products are.
  bool reachedBy(int progress, int span) const {
    return progress * denominator >= numerator * span;
  }
};

class Threshold {
 public:
  enum class Kind { Percent, Levels };

  /// P percent; throws std::invalid_argument unless 0 < P < 50.
  static Threshold percent(double percent);
  /// Within N levels of either end; throws std::invalid_argument unless 1 <= N <= 25.
  static Threshold levels(int levels);

  Kind kind() const { return kind_; }
  /// P, or N.
  double value() const { return value_; }

  /// The lower and the upper fraction for a step of `span` levels (span > 2N for a tolerance).
  Fraction low(int span) const;
  Fraction high(int span) const;

 private:
  Threshold(Kind kind, double value) : kind_(kind), value_(value) {}

  Kind kind_;
  double value_;
};

}  // namespace tftsim
