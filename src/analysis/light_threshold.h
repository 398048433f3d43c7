#pragma once

// A percentage threshold taken of light (docs/model.md#thresholds-of-light): with a display's
// curve E (core/light_curve.h) the report measures the traditional 10-90 % of luminance. Each
// level c of a step a -> b is taken as its light's progress
//
//   l(c) = (E(c) - E(a)) / (E(b) - E(a)),
//
// and the crossing-time definitions of step_response.h apply to l in place of the progress in
// levels: frame n's path from l(c(n - 1)) towards l(d(n)) shrinks its distance geometrically, so
// with e0 = |l(d(n)) - l(c(n - 1))|, e1 = |l(d(n)) - l(c(n))| and r the fraction's distance from
// l(d(n)), t(f) = (n - 1) + ln(r / e0) / ln(e1 / e0) (n - 1 where c(n) = d(n)). The settled band is
// 1 - f <= l <= 1 + f. A moving edge's crossing takes l(P(x)) of its perceived levels, linear
// between neighbouring columns. E is increasing, so l orders levels as the levels do.
//
// A tolerance of N levels stays in levels, with or without a curve: these functions are for
// percentages only.

#include <optional>

#include "edge_profile.h"
#include "step_response.h"
#include "threshold.h"

namespace tftsim {

/// Whether a report with this curve (kNoGamma: none) takes this threshold of light.
inline bool thresholdOfLight(double gamma, const Threshold& threshold) {
  return gamma != kNoGamma && threshold.kind() == Threshold::Kind::Percent;
}

/// The level, unrounded (0..255), whose light is `light` (0..1): where a black <-> white edge's
/// light crosses a fraction.
double levelOfLightUnrounded(double gamma, double light);

/// t(f) in frames for a fraction of light, or nothing when no frame up to 64 reaches it.
std::optional<double> lightCrossingTime(const StepResponse& step, double gamma, double fraction);

/// The settled time in frames for a percentage's band of light, or nothing when frame 64 ends
/// outside it.
std::optional<double> lightSettledTime(const StepResponse& step, double gamma,
                                       const Threshold& threshold);

/// The initial response, settled time and perceived response for a percentage of light;
/// std::invalid_argument for a tolerance or without a curve.
ResponseTime lightResponseTime(const StepResponse& step, double gamma, const Threshold& threshold);

/// The edge's crossing of a fraction of light in columns, or nothing.
std::optional<double> lightEdgeCrossing(const EdgeProfile& profile, double gamma, double fraction);

/// crossing(low) - crossing(high) of light in pixels, or nothing when the high one is not reached;
/// std::invalid_argument for a tolerance or without a curve.
std::optional<double> lightEdgeWidth(const EdgeProfile& profile, double gamma,
                                     const Threshold& threshold);

}  // namespace tftsim
