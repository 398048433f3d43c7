#pragma once

// The eye's integration under a flash at a moment of the refresh (docs/model.md#within-a-refresh,
// docs/model.md#the-strobe-phase). The frame sequence is the model's own; what changes is what the
// eye sees while the backlight is lit: the rows are refreshed top to bottom over the scan-out's
// share of a refresh, the flash comes at the phase, and each column the eye crosses shows the
// level its curve (refresh_curve.h) has at that moment, not the level its last frame ends at.
//
// The eye crosses the same w = speed * duty / 100 columns as without a phase, so the picture keeps
// its place; on an instant panel every moment of a refresh shows the level it ends at, and the
// picture is the one without a phase, bit for bit.

#include <cmath>

#include "planes_view.h"
#include "transition_table.h"

namespace tftsim {

/// When the backlight flashes and how the rows are refreshed, in percent of a refresh.
struct StrobeTiming {
  double phasePercent;    // the flash begins this long after the top row's refresh begins
  double scanOutPercent;  // the bottom row begins its refresh this long after the top row
  double dutyPercent;     // the flash lasts this long
};

/// What the eye averages of a level, and the level of such an average: the square and its root,
/// so that the perceived level is a root mean square as everywhere in the model. Every average of
/// the phased integration goes through these two.
inline double averagedOfLevel(double level) { return level * level; }
inline double levelOfAverage(double averaged) { return std::sqrt(averaged); }

/// The moments sampled in each column's share of the flash: the midpoints of this many equal
/// parts of it.
inline constexpr int kSamplesPerColumn = 8;

/// The share (0, 1] of its refresh that a moment v refreshes after the row's refresh began falls
/// at: v wrapped into the refresh, a moment on a refresh's boundary being the refresh's end.
inline double shareOfRefresh(double refreshes) {
  const double share = refreshes - std::floor(refreshes);
  return share == 0 ? 1 : share;
}

/// Both passes with a flash at a phase, on up to `threads` threads; the displayed planes are the
/// model's own. The planes must have the source's size, the speed 1..1000 and at most the width,
/// the phase and scan-out 0..100 and the duty over 0 and at most 100; std::invalid_argument
/// otherwise.
void simulatePhasedMotion(ConstPlanesView source, const LevelTable& table,
                          const LevelTable* driveTable, int speed, const StrobeTiming& timing,
                          PlanesView displayed, PlanesView perceived, int threads);

}  // namespace tftsim
